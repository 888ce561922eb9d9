// SPDX-License-Identifier: MIT
// The bit permutation layer: output bit j takes input bit BitPermutation[j] (forward) or
// InverseBitPermutation[j] (backward).
#include <cstring>

#include "cipher/cipher.h"
#include "cipher/network.h"

namespace jiami {

void Permute(const std::int32_t (&permutation)[64], const std::uint8_t* in, std::uint8_t* out) {
    std::uint8_t x[8];
    std::memcpy(x, in, 8);

    std::int32_t V[64];
    for (int r = 0; r < 8; ++r) {
        int v = x[r];
        for (int c = 0; c < 8; ++c) {
            V[8 * r + c] = v % 2;
            v /= 2;
        }
    }
    std::int32_t W[64];
    for (int j = 0; j < 64; ++j) {
        W[j] = V[permutation[j]];
    }
    for (int r = 0; r < 8; ++r) {
        int byte = 0;
        for (int c = 0; c < 8; ++c) {
            byte += W[8 * r + c] << c;
        }
        out[r] = static_cast<std::uint8_t>(byte);
    }
}

void PermuteBits(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out) {
    Permute(key.Tables().BitPermutation, in, out);
}

void PermuteBitsInverse(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out) {
    Permute(key.Tables().InverseBitPermutation, in, out);
}

}  // namespace jiami
