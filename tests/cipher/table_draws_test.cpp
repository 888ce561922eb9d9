// SPDX-License-Identifier: MIT
#include "cipher/table_draws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <span>

#include "cipher/seed_tables.h"

namespace jiami {
namespace {

// The swaps made in order on the identity are the seed's tables; none reaches bit 63 or value
// 255.
TEST(TableSwaps, MadeOnTheIdentityGiveTheSeedsTables) {
    for (const std::uint32_t seed : {0u, 1u, 3141592653u}) {
        SCOPED_TRACE(seed);
        const std::vector<TableSwap> swaps = TableSwaps(seed);
        ASSERT_EQ(swaps.size(), 402u);
        std::array<std::uint8_t, 64> p;
        std::array<std::uint8_t, 256> s;
        std::iota(p.begin(), p.end(), std::uint8_t{0});
        std::iota(s.begin(), s.end(), std::uint8_t{0});
        for (std::size_t k = 0; k < swaps.size(); ++k) {
            const TableSwap& t = swaps[k];
            EXPECT_EQ(t.substitution, k >= 201);
            EXPECT_LT(std::max(t.a, t.b), t.substitution ? 255 : 63);
            const std::span<std::uint8_t> table =
                t.substitution ? std::span<std::uint8_t>(s) : std::span<std::uint8_t>(p);
            std::swap(table[static_cast<std::size_t>(t.a)], table[static_cast<std::size_t>(t.b)]);
        }
        const SeedTables tables = DeriveSeedTables(seed);
        EXPECT_EQ(p, tables.BitPermutation);
        EXPECT_EQ(s, tables.Substitution);
    }
}

}  // namespace
}  // namespace jiami
