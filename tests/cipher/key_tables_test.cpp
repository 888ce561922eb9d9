// SPDX-License-Identifier: MIT
// A KeyTables is a value: the same bytes as the process-wide tables for the same key, never
// changed by use, and usable from many threads beside another key.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "test_support.h"

namespace jiami {
namespace {

using test::ToBlock;

class KeyTablesForm : public ::testing::TestWithParam<CipherKey> {};

TEST_P(KeyTablesForm, GivesTheProcessWideResultsForTheSameKey) {
    const auto key = BuildKeyTables(GetParam());
    BuildCipherTables(GetParam());
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(key->Tables().BitPermutation[i], Tables.BitPermutation[i]);
    }
    const auto blocks = test::RandomBlocks(40);
    for (const Block& x : blocks) {
        Block a, b;
        ColumnSubstitute(*key, x.data(), a.data());
        ColumnSubstitute(x.data(), b.data());
        ASSERT_EQ(a, b);
        ColumnSubstituteInverse(*key, x.data(), a.data());
        ColumnSubstituteInverse(x.data(), b.data());
        ASSERT_EQ(a, b);
        PermuteBits(*key, x.data(), a.data());
        PermuteBits(x.data(), b.data());
        ASSERT_EQ(a, b);
        PermuteBitsInverse(*key, x.data(), a.data());
        PermuteBitsInverse(x.data(), b.data());
        ASSERT_EQ(a, b);
        for (std::uint64_t i = 0; i < 7; ++i) {
            ASSERT_EQ(key->RoundCount(i), RoundCount(i));
            EncryptBlock(*key, x.data(), a.data(), i);
            ASSERT_EQ(a, test::Encrypt(x, i)) << "block index " << i;
            DecryptBlock(*key, x.data(), a.data(), i);
            ASSERT_EQ(a, test::Decrypt(x, i)) << "block index " << i;
        }
    }
    std::vector<std::uint8_t> in(blocks.size() * BlockSize), viaKey(in.size()), global(in.size());
    std::memcpy(in.data(), blocks.data(), in.size());
    EncryptBlocks(*key, in.data(), viaKey.data(), blocks.size(), 3);
    EncryptBlocks(in.data(), global.data(), blocks.size(), 3);
    EXPECT_EQ(viaKey, global);
    DecryptBlocks(*key, in.data(), viaKey.data(), blocks.size(), 3);
    DecryptBlocks(in.data(), global.data(), blocks.size(), 3);
    EXPECT_EQ(viaKey, global);
}

TEST_P(KeyTablesForm, StaysInPlainFormWhateverRuns) {
    const auto key = BuildKeyTables(GetParam());
    Block x = ToBlock(0x0123456789ABCDEFull);
    ColumnSubstitute(*key, x.data(), x.data());
    ColumnSubstituteInverse(*key, x.data(), x.data());
    DecryptBlock(*key, x.data(), x.data(), 5);
    for (int j = 0; j < 256; ++j) {
        for (int k = 0; k < 8; ++k) {
            ASSERT_EQ(key->Tables().ByteBitTable[j][k], (j >> k) & 1);
            ASSERT_TRUE(key->Tables().SubstitutionBitTable[j][k] == 0 ||
                        key->Tables().SubstitutionBitTable[j][k] == 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTablesForm, test::TestKeys, test::KeyName);

TEST(KeyTables, RefusesAScheduleEntryOutsideZeroToNine) {
    for (int bad : {-1, 10}) {
        CipherKey key;
        key.RoundSchedule[3] = bad;
        EXPECT_THROW(KeyTables{key}, std::invalid_argument);
    }
}

TEST(KeyTables, TwoKeysRunOnTwoThreadsAtOnceWithoutDisturbingEachOther) {
    const auto one = BuildKeyTables();
    const auto other = BuildKeyTables(CipherKey{77u, {9, 9, 0, 9, 9, 0, 9}});
    const auto blocks = test::RandomBlocks(64);
    auto expected = [&](const KeyTables& key) {
        std::vector<Block> out;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            Block y;
            EncryptBlock(key, blocks[i].data(), y.data(), i);
            out.push_back(y);
        }
        return out;
    };
    const auto oneExpected = expected(*one);
    const auto otherExpected = expected(*other);
    ASSERT_NE(oneExpected, otherExpected);
    auto run = [&](const KeyTables& key, const std::vector<Block>& want, bool& ok) {
        ok = true;
        for (int pass = 0; pass < 20 && ok; ++pass) {
            ok = expected(key) == want;
        }
    };
    bool oneOk = false;
    bool oneAgainOk = false;
    bool otherOk = false;
    std::thread a(run, std::cref(*one), std::cref(oneExpected), std::ref(oneOk));
    std::thread b(run, std::cref(*other), std::cref(otherExpected), std::ref(otherOk));
    std::thread c(run, std::cref(*one), std::cref(oneExpected), std::ref(oneAgainOk));
    a.join();
    b.join();
    c.join();
    EXPECT_TRUE(oneOk);
    EXPECT_TRUE(oneAgainOk);
    EXPECT_TRUE(otherOk);
}

}  // namespace
}  // namespace jiami
