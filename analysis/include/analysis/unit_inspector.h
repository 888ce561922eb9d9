// SPDX-License-Identifier: MIT
// The key's tables as a learner reads them (the S-box and its inverse as byte tables, the bit
// permutation both ways), and one matching unit of a column's network taken apart: its eight
// +-1 weights against the column's bits, and its sum written as 8 - 2 * (the bits that differ).
#pragma once

#include <array>
#include <vector>

#include "analysis/trace.h"
#include "cipher/cipher.h"

namespace jiami {

struct KeyTableListing {
    std::array<int, 256> sbox{};         // ByteSubstitution: S[v]
    std::array<int, 256> inverseSbox{};  // S^-1[v]
    // Output bit j takes input bit permutation[j]; inversePermutation undoes it.
    std::array<int, 64> permutation{};
    std::array<int, 64> inversePermutation{};
    std::vector<int> sboxFixedPoints;  // the v with S[v] = v, in order
};

KeyTableListing ReadKeyTableListing(const KeyTables& key);

// The table a substitution in `direction` applies: S encrypting, S^-1 decrypting.
const std::array<int, 256>& SubstitutionTable(const KeyTableListing& listing,
                                              TraceDirection direction) noexcept;

struct UnitInspection {
    TraceDirection direction = TraceDirection::Encrypt;
    int columnValue = 0;  // the column going in (r0 its low bit)
    int unit = 0;         // the matching unit, 0..255
    // The byte whose bits are the unit's weights: the unit's own number encrypting, S[unit]
    // decrypting. The unit matches the column exactly when the two are equal.
    int weightValue = 0;
    std::array<int, 8> weights{};  // [r]: +1 or -1, bit r of weightValue
    std::array<int, 8> inputs{};   // [r]: r0..r7, +1 or -1, bit r of the column
    int differingBits = 0;         // the r where weights[r] != inputs[r]
    int sum = 0;                   // sum of weights[r] * inputs[r] = 8 - 2 * differingBits
    bool fires = false;            // sum - 7 > 0: only for the unit that matches
    // The value the unit gives out when it fires (S[unit] encrypting, the unit's number
    // decrypting), and its eight output weights, +1 or -1 for each bit of it.
    int outputValue = 0;
    std::array<int, 8> outputWeights{};
};

// Reads the unit's weights off the network's tables of `key`. Throws std::out_of_range for a
// column value or a unit outside 0..255.
UnitInspection InspectUnit(const KeyTables& key, int columnValue, int unit,
                           TraceDirection direction);

}  // namespace jiami
