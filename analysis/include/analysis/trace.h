// SPDX-License-Identifier: MIT
// One block through the network, every state in order, with what each substitution's units
// did; and which input bits each bit of each state can depend on.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cipher/cipher.h"

namespace jiami {

enum class TraceDirection { Encrypt, Decrypt };

enum class TraceLayer { Input, Substitute, Permute };

// "input", "substitute" or "permute".
const char* TraceLayerName(TraceLayer layer);

// One column in one substitution, as the network computed it.
struct ColumnTrace {
    int in = 0;           // the column value going in (bit r from row r)
    int firedUnit = -1;   // the unit of the matching layer whose sum reached 8
    int otherMaxSum = 0;  // the largest sum of the other 255 units
    int out = 0;          // the column value coming out
};

// One state: the block after a layer (or the input).
struct TraceStep {
    TraceLayer layer = TraceLayer::Input;
    int round = 0;  // 1 for the first substitution and the permutation after it, ...; 0: input
    Block block{};
    std::array<ColumnTrace, BlockSize> columns{};  // substitution steps only
};

struct BlockTrace {
    TraceDirection direction = TraceDirection::Encrypt;
    std::uint64_t blockIndex = 0;
    int scheduleDigit = 0;  // the schedule entry for the index: blockIndex mod 7 picks it
    int rounds = 0;         // substitutions: scheduleDigit + 1
    // 2 * rounds states: the input, then each substitution and each permutation between two
    // substitutions. The last is the result of EncryptBlock / DecryptBlock.
    std::vector<TraceStep> steps;

    const Block& Result() const { return steps.back().block; }
};

// Runs `in` through the network of `key` with the round count of `blockIndex`, reading every
// column's firing off the network as it runs.
BlockTrace TraceBlock(const KeyTables& key, const Block& in, std::uint64_t blockIndex,
                      TraceDirection direction);

// Structure only (a substitution mixes the bits of one column, a permutation moves bits), for
// the states of a trace with the same key, index and direction. Bit sets are words: bit n of a
// word stands for bit n = 8*r + c.
struct DependencyMap {
    std::vector<TraceLayer> layers;  // per state, as in the trace
    // dependsOn[s][b]: the input bits that bit b of state s depends on.
    std::vector<std::array<std::uint64_t, 64>> dependsOn;
    // reaches[s][i]: the bits of state s that input bit i can reach.
    std::vector<std::array<std::uint64_t, 64>> reaches;
};

DependencyMap TraceDependencies(const KeyTables& key, std::uint64_t blockIndex,
                                TraceDirection direction);

}  // namespace jiami
