// SPDX-License-Identifier: MIT
#include "analysis/trace.h"

#include "analysis/block_bits.h"

namespace jiami {

namespace {

// Follows a block through the network in two ways: with real data, keeping every intermediate
// state, and with bit masks that show which input bits can influence each bit. The data trace
// feeds the last recorded state to the next layer, using the cipher's own layer functions. The
// mask trace needs no block, but takes its round count from the same key and index and runs the
// layers in the same order, so entry s of either result describes the same point.
TraceStep Substitute(const KeyTables& key, const Block& in, int round, TraceDirection direction) {
    TraceStep step;
    step.layer = TraceLayer::Substitute;
    step.round = round;
    SubstitutionFirings firings;
    if (direction == TraceDirection::Encrypt) {
        ColumnSubstitute(key, in.data(), step.block.data(), &firings);
    } else {
        ColumnSubstituteInverse(key, in.data(), step.block.data(), &firings);
    }
    // Runs after the substitution because the out value is read from the block it has just
    // written; the unit and the largest other sum come from the firings it reported.
    for (int c = 0; c < 8; ++c) {
        ColumnTrace& column = step.columns[static_cast<std::size_t>(c)];
        column.in = ColumnValue(in, c);
        column.firedUnit = firings[static_cast<std::size_t>(c)].firedUnit;
        column.otherMaxSum = firings[static_cast<std::size_t>(c)].otherMaxSum;
        column.out = ColumnValue(step.block, c);
    }
    return step;
}

// Leaves the step's columns as constructed, since no units fire here; readers must check the layer
// before using them.
TraceStep Permute(const KeyTables& key, const Block& in, int round, TraceDirection direction) {
    TraceStep step;
    step.layer = TraceLayer::Permute;
    step.round = round;
    if (direction == TraceDirection::Encrypt) {
        PermuteBits(key, in.data(), step.block.data());
    } else {
        PermuteBitsInverse(key, in.data(), step.block.data());
    }
    return step;
}

}  // namespace

BlockTrace TraceBlock(const KeyTables& key, const Block& in, std::uint64_t blockIndex,
                      TraceDirection direction) {
    BlockTrace trace;
    trace.direction = direction;
    trace.blockIndex = blockIndex;
    trace.rounds = key.RoundCount(blockIndex);
    // Undoes the rule that a block gets digit + 1 substitutions: ten rounds mean digit 9.
    trace.scheduleDigit = trace.rounds - 1;
    // One input, n substitutions and n - 1 permutations make 2n steps: 20 for ten rounds.
    trace.steps.reserve(static_cast<std::size_t>(2 * trace.rounds));

    // As EncryptBlock and DecryptBlock run: n substitutions, a permutation between each two.
    TraceStep input;
    input.block = in;
    trace.steps.push_back(input);
    trace.steps.push_back(Substitute(key, in, 1, direction));
    for (int round = 2; round <= trace.rounds; ++round) {
        // A permutation carries the number of the substitution before it, in running order for
        // both directions. The new step is complete before push_back stores it, so reading back()
        // in the arguments is sound even if the vector grows.
        trace.steps.push_back(Permute(key, trace.steps.back().block, round - 1, direction));
        trace.steps.push_back(Substitute(key, trace.steps.back().block, round, direction));
    }
    return trace;
}

// Bits are numbered 8 * byte + bit. A set mask bit means a path exists through the layers, not
// that flipping that input bit must change the output. The substitution's contents play no part;
// of the key, only the bit permutation and the round count matter.
DependencyMap TraceDependencies(const KeyTables& key, std::uint64_t blockIndex,
                                TraceDirection direction) {
    const CipherTables& t = key.Tables();
    const auto& permutation =
        direction == TraceDirection::Encrypt ? t.BitPermutation : t.InverseBitPermutation;
    const int rounds = key.RoundCount(blockIndex);

    DependencyMap map;
    std::array<std::uint64_t, 64> current;
    // At the input each bit depends on itself alone.
    for (int b = 0; b < 64; ++b) {
        current[static_cast<std::size_t>(b)] = std::uint64_t{1} << b;
    }
    auto record = [&](TraceLayer layer) {
        map.layers.push_back(layer);
        map.dependsOn.push_back(current);
    };
    auto substitute = [&] {
        // Every bit of column c comes from all eight bits of column c.
        std::array<std::uint64_t, 8> columns{};
        // All eight unions must be complete before current is overwritten. After the first
        // substitution, bit 10 (byte 1, column 2) depends on bits 2, 10, 18 and so on to 58.
        for (int b = 0; b < 64; ++b) {
            columns[static_cast<std::size_t>(b % 8)] |= current[static_cast<std::size_t>(b)];
        }
        for (int b = 0; b < 64; ++b) {
            current[static_cast<std::size_t>(b)] = columns[static_cast<std::size_t>(b % 8)];
        }
        record(TraceLayer::Substitute);
    };
    record(TraceLayer::Input);
    substitute();
    for (int round = 1; round < rounds; ++round) {
        // A separate array is needed: moving in place would overwrite masks that later positions
        // still have to read.
        std::array<std::uint64_t, 64> moved;
        for (int j = 0; j < 64; ++j) {
            moved[static_cast<std::size_t>(j)] =
                current[static_cast<std::size_t>(permutation[j])];  // bit j takes that bit
        }
        current = moved;
        record(TraceLayer::Permute);
        substitute();
    }

    // Turns the relation round: bit i in dependsOn[s][b] becomes bit b in reaches[s][i]. The masks
    // are only added to, so they rely on resize giving zeroed entries.
    map.reaches.resize(map.dependsOn.size());
    for (std::size_t s = 0; s < map.dependsOn.size(); ++s) {
        for (int b = 0; b < 64; ++b) {
            for (int i = 0; i < 64; ++i) {
                if ((map.dependsOn[s][static_cast<std::size_t>(b)] >> i) & 1) {
                    map.reaches[s][static_cast<std::size_t>(i)] |= std::uint64_t{1} << b;
                }
            }
        }
    }
    return map;
}

const char* TraceLayerName(TraceLayer layer) {
    switch (layer) {
        case TraceLayer::Input:
            return "input";
        case TraceLayer::Substitute:
            return "substitute";
        case TraceLayer::Permute:
            return "permute";
    }
    return "";
}

}  // namespace jiami
