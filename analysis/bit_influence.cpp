// SPDX-License-Identifier: MIT
#include "analysis/bit_influence.h"

#include <stdexcept>

#include "analysis/block_bits.h"

namespace jiami {

namespace {

// A substitution mixes each column: the columns a set touches, whole.
std::uint64_t WholeColumns(std::uint64_t bits) {
    std::uint64_t columns = 0;
    for (int c = 0; c < 8; ++c) {
        if (bits & ColumnBits(c)) {
            columns |= ColumnBits(c);
        }
    }
    return columns;
}

}  // namespace

std::vector<std::uint64_t> TraceBitInfluence(const KeyTables& key, std::uint64_t blockIndex,
                                             TraceDirection direction, int state, int bit) {
    const int states = 2 * key.RoundCount(blockIndex);
    if (state < 0 || state >= states || bit < 0 || bit > 63) {
        throw std::out_of_range("state or bit outside the trace");
    }
    const CipherTables& t = key.Tables();
    // Output bit j of a permutation takes input bit permutation[j].
    const auto& permutation =
        direction == TraceDirection::Encrypt ? t.BitPermutation : t.InverseBitPermutation;
    // State s > 0 is a substitution when s is odd, a permutation when even (as in a trace).
    auto isSubstitution = [](int s) { return s % 2 == 1; };

    std::vector<std::uint64_t> influence(static_cast<std::size_t>(states), 0);
    influence[static_cast<std::size_t>(state)] = std::uint64_t{1} << bit;
    // Backwards: state s - 1 holds what state s was computed from.
    for (int s = state; s > 0; --s) {
        const std::uint64_t here = influence[static_cast<std::size_t>(s)];
        std::uint64_t before = 0;
        if (isSubstitution(s)) {
            before = WholeColumns(here);
        } else {
            for (int j = 0; j < 64; ++j) {
                if ((here >> j) & 1) {
                    before |= std::uint64_t{1} << permutation[j];
                }
            }
        }
        influence[static_cast<std::size_t>(s - 1)] = before;
    }
    // Forwards: what state s computes from state s - 1.
    for (int s = state + 1; s < states; ++s) {
        const std::uint64_t before = influence[static_cast<std::size_t>(s - 1)];
        std::uint64_t here = 0;
        if (isSubstitution(s)) {
            here = WholeColumns(before);
        } else {
            for (int j = 0; j < 64; ++j) {
                if ((before >> permutation[j]) & 1) {
                    here |= std::uint64_t{1} << j;
                }
            }
        }
        influence[static_cast<std::size_t>(s)] = here;
    }
    return influence;
}

}  // namespace jiami
