// SPDX-License-Identifier: MIT
// Inside the cipher library: the network and the permutation behind the layers, the drawing of
// a key's tables, and the way into a KeyTables' private parts.
#pragma once

#include <array>
#include <cstdint>

#include "cipher/cipher.h"

namespace jiami {

using BitTable = std::int32_t[256][8];

// One block's bits, row r = byte r, column c = bit c, each bit as a 32-bit integer.
using BitMatrix = std::array<std::array<std::int32_t, 8>, 8>;

// Every bit of `table` in signed form.
inline void ConvertToSignedForm(BitTable& table) {
    for (auto& row : table) {
        for (auto& bit : row) {
            bit = ToSignedForm(bit);
        }
    }
}

// The threshold network with `match` as the matching weights (in signed form) and `output` as
// the output weights (either form). Fills `firings` when it is not null.
void RunNetwork(const BitTable& match, const BitTable& output, const std::uint8_t* in,
                std::uint8_t* out, SubstitutionFirings* firings);

// Output bit j takes input bit permutation[j].
void Permute(const std::int32_t (&permutation)[64], const std::uint8_t* in, std::uint8_t* out);

// Draws the tables for `key` into `tables`, all in plain form, schedule included. The key must
// have been checked.
void DrawCipherTables(const CipherKey& key, CipherTables& tables);

struct KeyTablesAccess {
    static const CipherTables& Signed(const KeyTables& key) { return key.signed_; }
    static const FastTables& Fast(const KeyTables& key) { return *key.fast_; }
};

}  // namespace jiami
