// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "cipher/generator.h"
#include "test_support.h"

namespace jiami {
namespace {

using test::SubstitutionOf;

TEST(Generator, IsTheLinearCongruentialGeneratorScaledToTheRange) {
    // state' = state * 134775813 + 1 (mod 2^32); the result is the high half of state' * n.
    Generator g(0);
    EXPECT_EQ(g.Random(63), 0);  // state 1
    EXPECT_EQ(g.Random(63), 1);  // state 134775814
    EXPECT_EQ(g.Random(63), 54);
    Generator h(0xFFFFFFFFu);  // wraps to 0xF7F77BFC
    EXPECT_EQ(h.Random(256), 0xF7);
    Generator big(7);
    for (int i = 0; i < 1000; ++i) {
        int v = big.Random(255);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 255);
    }
}

TEST(BuildCipherTables, DefaultKeyGivesTheKnownFirstEntries) {
    BuildCipherTables();
    const int permutation[8] = {40, 11, 36, 7, 41, 46, 20, 15};
    const int substitution[8] = {74, 246, 2, 137, 208, 185, 45, 104};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Tables.BitPermutation[i], permutation[i]) << "BitPermutation[" << i << "]";
        EXPECT_EQ(SubstitutionOf(i), substitution[i]) << "ByteSubstitution[" << i << "]";
    }
}

class TablesForSeed : public ::testing::TestWithParam<std::uint32_t> {
  protected:
    void SetUp() override { BuildCipherTables(CipherKey{GetParam(), {3, 1, 4, 1, 5, 9, 2}}); }
};

TEST_P(TablesForSeed, PermutationsAreInversePairsWithTheLastPositionFixed) {
    EXPECT_EQ(Tables.BitPermutation[63], 63);
    EXPECT_EQ(Tables.InverseBitPermutation[63], 63);
    std::vector<int> seen(64, 0);
    for (int j = 0; j < 64; ++j) {
        ASSERT_GE(Tables.BitPermutation[j], 0);
        ASSERT_LT(Tables.BitPermutation[j], 64);
        ++seen[static_cast<std::size_t>(Tables.BitPermutation[j])];
        EXPECT_EQ(Tables.InverseBitPermutation[Tables.BitPermutation[j]], j);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 64);
}

TEST_P(TablesForSeed, SubstitutionIsAPermutationWith255Fixed) {
    EXPECT_EQ(SubstitutionOf(255), 255);
    std::vector<int> seen(256, 0);
    for (int j = 0; j < 256; ++j) {
        ++seen[static_cast<std::size_t>(SubstitutionOf(j))];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256);
}

TEST_P(TablesForSeed, ByteBitTableHoldsTheBitsOfEachValueInPlainForm) {
    for (int j = 0; j < 256; ++j) {
        for (int k = 0; k < 8; ++k) {
            ASSERT_EQ(Tables.ByteBitTable[j][k], (j >> k) & 1) << j << "," << k;
            ASSERT_TRUE(Tables.SubstitutionBitTable[j][k] == 0 ||
                        Tables.SubstitutionBitTable[j][k] == 1);
        }
    }
}

TEST_P(TablesForSeed, RebuildingGivesIdenticalTablesEvenAfterTheFormChanged) {
    std::uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ColumnSubstituteInverse(block, block);  // turns both bit tables into signed form
    CipherTables before;
    BuildCipherTables(CipherKey{GetParam(), {3, 1, 4, 1, 5, 9, 2}});
    std::memcpy(&before, &Tables, sizeof before);
    BuildCipherTables(CipherKey{GetParam(), {3, 1, 4, 1, 5, 9, 2}});
    EXPECT_EQ(std::memcmp(&before, &Tables, sizeof before), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TablesForSeed,
                         ::testing::Values(0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu));

TEST(BuildCipherTables, DifferentSeedsGiveDifferentTables) {
    BuildCipherTables(CipherKey{1, {3, 1, 4, 1, 5, 9, 2}});
    std::vector<int> one(Tables.BitPermutation, Tables.BitPermutation + 64);
    BuildCipherTables(CipherKey{2, {3, 1, 4, 1, 5, 9, 2}});
    std::vector<int> two(Tables.BitPermutation, Tables.BitPermutation + 64);
    EXPECT_NE(one, two);
}

TEST(BuildCipherTables, RefusesAScheduleEntryOutsideZeroToNine) {
    BuildCipherTables();
    CipherTables before;
    std::memcpy(&before, &Tables, sizeof before);
    for (int bad : {-1, 10, 100}) {
        SCOPED_TRACE(bad);
        CipherKey key;
        key.RoundSchedule[4] = bad;
        EXPECT_THROW(BuildCipherTables(key), std::invalid_argument);
        EXPECT_EQ(std::memcmp(&before, &Tables, sizeof before), 0);
    }
}

}  // namespace
}  // namespace jiami
