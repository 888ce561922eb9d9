// SPDX-License-Identifier: MIT
// Inside the cipher library: the network and the permutation shared by both ways of holding a
// key's tables, and the way into a KeyTables' private parts.
#pragma once

#include <cstdint>

#include "cipher/cipher.h"

namespace jiami {

using BitTable = std::int32_t[256][8];

// The threshold network with `match` as the matching weights (in signed form) and `output` as
// the output weights (either form). Fills `firings` when it is not null.
void RunNetwork(const BitTable& match, const BitTable& output, const std::uint8_t* in,
                std::uint8_t* out, SubstitutionFirings* firings);

// Output bit j takes input bit permutation[j].
void Permute(const std::int32_t (&permutation)[64], const std::uint8_t* in, std::uint8_t* out);

// Draws the tables for `key` into `tables`, all in plain form, schedule included. The key must
// have been checked.
void DrawCipherTables(const CipherKey& key, CipherTables& tables);

// The KeyTables behind the process-wide tables; throws std::logic_error before
// BuildCipherTables.
const KeyTables& ProcessWideKeyTables();

struct KeyTablesAccess {
    static const CipherTables& Signed(const KeyTables& key) { return key.signed_; }
    static const FastTables& Fast(const KeyTables& key) { return *key.fast_; }
};

}  // namespace jiami
