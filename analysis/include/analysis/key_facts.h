// SPDX-License-Identifier: MIT
// Facts about a key's tables that a learner can check by hand.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cipher/cipher.h"

namespace jiami {

struct KeyFacts {
    std::array<int, 256> substitution{};  // ByteSubstitution, read off SubstitutionBitTable
    std::vector<int> sboxFixedPoints;     // the values v with ByteSubstitution[v] = v
    // Where the permutation moves bits: the bit at position i goes to InverseBitPermutation[i].
    // Each cycle of two or more bits starts at its smallest bit; cycles in order of that bit.
    std::vector<std::vector<int>> permutationCycles;
    std::vector<int> permutationFixedBits;  // the bits that stay where they are (63 always)
    std::array<int, ScheduleLength> roundsByIndexMod7{};
};

KeyFacts ReadKeyFacts(const KeyTables& key);

}  // namespace jiami
