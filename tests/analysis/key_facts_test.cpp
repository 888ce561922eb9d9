// SPDX-License-Identifier: MIT
#include "analysis/key_facts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

namespace jiami {
namespace {

TEST(ReadKeyFacts, DefaultKey) {
    const KeyFacts facts = ReadKeyFacts(*BuildKeyTables());
    EXPECT_EQ(facts.sboxFixedPoints.size(), 57u);
    EXPECT_EQ(facts.sboxFixedPoints.back(), 255);
    EXPECT_TRUE(std::is_sorted(facts.sboxFixedPoints.begin(), facts.sboxFixedPoints.end()));
    const int start[8] = {74, 246, 2, 137, 208, 185, 45, 104};
    for (std::size_t j = 0; j < 8; ++j) {
        EXPECT_EQ(facts.substitution[j], start[j]);
    }
    EXPECT_EQ(std::count(facts.sboxFixedPoints.begin(), facts.sboxFixedPoints.end(), 2), 1);
    EXPECT_EQ(facts.roundsByIndexMod7, (std::array<int, 7>{4, 2, 5, 2, 6, 10, 3}));
    EXPECT_EQ(facts.permutationFixedBits.back(), 63);
}

class KeyFactsForKey : public ::testing::TestWithParam<CipherKey> {};

// The cycles and the fixed bits together hold every bit once, and each cycle follows where the
// permutation layer really moves a single bit.
TEST_P(KeyFactsForKey, CyclesAndFixedBitsAreThePermutationLayer) {
    const auto key = BuildKeyTables(GetParam());
    const KeyFacts facts = ReadKeyFacts(*key);
    std::vector<int> seen(facts.permutationFixedBits);
    auto moves = [&](int from) {
        Block in = test::ToBlock(std::uint64_t{1} << from);
        Block out;
        PermuteBits(*key, in.data(), out.data());
        return std::countr_zero(test::ToWord(out));
    };
    for (int bit : facts.permutationFixedBits) {
        EXPECT_EQ(moves(bit), bit);
    }
    for (const std::vector<int>& cycle : facts.permutationCycles) {
        ASSERT_GE(cycle.size(), 2u);
        EXPECT_EQ(*std::min_element(cycle.begin(), cycle.end()), cycle.front());
        for (std::size_t k = 0; k < cycle.size(); ++k) {
            EXPECT_EQ(moves(cycle[k]), cycle[(k + 1) % cycle.size()]);
        }
        seen.insert(seen.end(), cycle.begin(), cycle.end());
    }
    std::sort(seen.begin(), seen.end());
    std::vector<int> all(64);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(seen, all);
    for (int v : facts.sboxFixedPoints) {
        Block column{};  // column 0 holds v
        for (int r = 0; r < 8; ++r) {
            column[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>((v >> r) & 1);
        }
        Block out;
        ColumnSubstitute(*key, column.data(), out.data());
        EXPECT_EQ(test::ColumnValue(out, 0), v);
    }
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(facts.roundsByIndexMod7[i], GetParam().RoundSchedule[i] + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyFactsForKey, test::TestKeys, test::KeyName);

}  // namespace
}  // namespace jiami
