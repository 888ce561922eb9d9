// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "test_support.h"

namespace jiami {
namespace {

using test::Decrypt;
using test::Encrypt;

// The single-block functions are tested through the tables that BuildCipherTables sets up, which
// must be built before any transform runs. Round counts are checked first, then encryption against
// a plain loop over the two layers. The parameterised tests repeat the general properties for each
// test key: decryption undoes encryption at the same index, fails to at an index with another
// round count, and indices seven apart behave alike.
TEST(RoundCount, FollowsTheScheduleWithPeriodSeven) {
    BuildCipherTables();
    const int expected[14] = {4, 2, 5, 2, 6, 10, 3, 4, 2, 5, 2, 6, 10, 3};
    for (std::uint64_t i = 0; i < 14; ++i) {
        EXPECT_EQ(RoundCount(i), expected[i]) << "block " << i;
    }
    EXPECT_EQ(RoundCount(7000000000000ull), 4);  // a multiple of 7
    // UINT64_MAX % 7 is 1, so the largest index must give expected[1], which is 2 rounds.
    EXPECT_EQ(RoundCount(UINT64_MAX), expected[UINT64_MAX % 7]);
}

// Encryption by the round definition: n substitutions, a permutation between each two.
Block ByRounds(const Block& in, int n) {
    Block y = in;
    ColumnSubstitute(y.data(), y.data());
    // The first substitution is already done, so the loop adds n - 1 pairs: n = 3 gives S P S P S,
    // and n = 1 skips it.
    for (int round = 1; round < n; ++round) {
        PermuteBits(y.data(), y.data());
        ColumnSubstitute(y.data(), y.data());
    }
    return y;
}

TEST(EncryptBlock, RunsAsManyRoundsAsTheScheduleEntryPlusOne) {
    // One schedule entry of each digit; entry 0 is a single substitution and no permutation.
    BuildCipherTables(CipherKey{4242u, {0, 1, 2, 5, 7, 8, 9}});
    const int rounds[7] = {1, 2, 3, 6, 8, 9, 10};
    for (const Block& x : test::RandomBlocks(10)) {
        for (std::uint64_t i = 0; i < 7; ++i) {
            SCOPED_TRACE(::testing::Message() << "block index " << i);
            ASSERT_EQ(Encrypt(x, i), ByRounds(x, rounds[i]));
            // One round more must give another block; otherwise the equality above would not pin
            // down the count.
            ASSERT_NE(Encrypt(x, i), ByRounds(x, rounds[i] + 1));
        }
        Block single;
        ColumnSubstitute(x.data(), single.data());
        ASSERT_EQ(Encrypt(x, 0), single);
    }
}

class BlockTransform : public ::testing::TestWithParam<CipherKey> {
  protected:
    // The transforms in these tests take no key argument, so the tables for this row's key have to
    // be in place before the test body runs.
    void SetUp() override { BuildCipherTables(GetParam()); }
};

TEST_P(BlockTransform, DecryptUndoesEncryptAtEveryIndex) {
    SCOPED_TRACE(::testing::Message() << "random seed " << test::RandomSeed);
    for (const Block& x : test::RandomBlocks(30)) {
        for (std::uint64_t i = 0; i < 14; ++i) {
            ASSERT_EQ(Decrypt(Encrypt(x, i), i), x) << "block index " << i;
        }
        // Input and output are the same buffer here, so neither function may overwrite bytes it
        // still has to read.
        Block inPlace = x;
        EncryptBlock(inPlace.data(), inPlace.data(), 5);
        DecryptBlock(inPlace.data(), inPlace.data(), 5);
        ASSERT_EQ(inPlace, x);
    }
}

TEST_P(BlockTransform, AnotherRoundCountDoesNotRestoreTheBlock) {
    for (const Block& x : test::RandomBlocks(30)) {
        for (std::uint64_t i = 0; i < 7; ++i) {
            for (std::uint64_t j = 0; j < 7; ++j) {
                // Indices with equal round counts run the same layers and do restore the block, so
                // those pairs, i == j among them, are left out.
                if (RoundCount(i) != RoundCount(j)) {
                    ASSERT_NE(Decrypt(Encrypt(x, i), j), x) << i << " vs " << j;
                }
            }
        }
    }
}

TEST_P(BlockTransform, EqualBlocksSevenApartGiveEqualCiphertext) {
    for (const Block& x : test::RandomBlocks(10)) {
        for (std::uint64_t i = 0; i < 7; ++i) {
            ASSERT_EQ(Encrypt(x, i), Encrypt(x, i + 7));
            ASSERT_EQ(Encrypt(x, i), Encrypt(x, i + 7 * 1000003));
        }
    }
}

TEST_P(BlockTransform, AllOnesBlockEncryptsToItself) {
    Block ones;
    // A bit permutation cannot alter a block of all ones, so the result holds at each round count
    // as long as the substitution maps 0xFF to itself.
    ones.fill(0xFF);
    for (std::uint64_t i = 0; i < 7; ++i) {
        EXPECT_EQ(Encrypt(ones, i), ones);
        EXPECT_EQ(Decrypt(ones, i), ones);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, BlockTransform, test::TestKeys, test::KeyName);

}  // namespace
}  // namespace jiami
