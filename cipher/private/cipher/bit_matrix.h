// SPDX-License-Identifier: MIT
// Inside the cipher library: a block as a 64-bit word, bit 8r+c = bit c of byte r, the
// transpose of its 8x8 bit matrix, which turns columns into bytes, and a bit permutation
// applied to the word.
#pragma once

#include <cstdint>

namespace jiami {

// Swaps bit 8r+c with bit 8c+r.
constexpr std::uint64_t Transpose(std::uint64_t x) {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

// The word with each set bit i replaced by image[i], where a permutation layer moves bit i.
constexpr std::uint64_t PermuteWord(const std::uint64_t (&image)[64], std::uint64_t x) {
    std::uint64_t y = 0;
    for (int bit = 0; bit < 64; ++bit) {
        if ((x >> bit) & 1) {
            y |= image[bit];
        }
    }
    return y;
}

}  // namespace jiami
