// SPDX-License-Identifier: MIT
// The table builder's swaps for a seed, in the order it makes them: first those that turn the
// identity into the bit permutation, then those that turn it into the byte substitution. Each
// swap's two places come from the generator's Random(63) or Random(255), which never give 63 or
// 255, so bit 63 and value 255 stay where they are.
#pragma once

#include <cstdint>
#include <vector>

namespace jiami {

struct TableSwap {
    bool substitution = false;  // a swap of the byte substitution; else of the bit permutation
    int a = 0;                  // the two places exchanged, in the order drawn
    int b = 0;
};

// The 201 + 201 swaps of `seed`'s tables.
std::vector<TableSwap> TableSwaps(std::uint32_t seed);

}  // namespace jiami
