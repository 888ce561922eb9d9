// SPDX-License-Identifier: MIT
#include "cipher/table_draws.h"

#include <array>

#include "cipher/generator.h"

namespace jiami {

std::vector<TableSwap> TableSwaps(std::uint32_t seed) {
    std::vector<TableSwap> swaps;
    swaps.reserve(PermutationSwaps + SubstitutionSwaps);
    std::array<Generator, 1> generator{Generator(seed)};
    DrawTableSwaps(
        generator,
        [&](std::size_t, int a, int b) {
            swaps.push_back({false, a, b});
        },
        [&](std::size_t, int a, int b) {
            swaps.push_back({true, a, b});
        });
    return swaps;
}

}  // namespace jiami
