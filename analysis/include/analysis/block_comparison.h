// SPDX-License-Identifier: MIT
// Two blocks traced side by side (two plaintexts, one block under two keys, or at two indices)
// with the XOR of their states and the number of bits that differ at every step: the
// differential view of the cipher.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/trace.h"
#include "cipher/cipher.h"

namespace jiami {

struct ComparisonStep {
    TraceLayer layer = TraceLayer::Input;
    int round = 0;
    Block a{};
    Block b{};
    std::uint64_t difference = 0;  // the XOR of a and b (bit n = bit 8*r + c)
    int differingBits = 0;         // the 1 bits of `difference`
};

struct BlockComparison {
    TraceDirection direction = TraceDirection::Encrypt;
    BlockTrace a;
    BlockTrace b;
    // One step per state of the longer trace. Where the two round counts differ, the trace that
    // has ended stands at its result for the remaining steps, so the last step compares the two
    // results.
    std::vector<ComparisonStep> steps;
};

BlockComparison CompareBlocks(const KeyTables& keyA, const Block& a, std::uint64_t indexA,
                              const KeyTables& keyB, const Block& b, std::uint64_t indexB,
                              TraceDirection direction);

}  // namespace jiami
