// The bulk functions run lookup tables compiled from the network; these tests hold them to
// exactly what the network gives.
#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"

namespace jiami {
namespace {

std::vector<std::uint8_t> Flatten(const std::vector<Block>& blocks) {
    std::vector<std::uint8_t> bytes(blocks.size() * 8);
    std::memcpy(bytes.data(), blocks.data(), bytes.size());
    return bytes;
}

// Blocks whose eight columns hold every value 0..255 in every column position.
std::vector<Block> EveryColumnValue() {
    std::vector<Block> blocks(256);
    for (int v = 0; v < 256; ++v) {
        for (int c = 0; c < 8; ++c) {
            int value = (v + 37 * c) % 256;
            for (int r = 0; r < 8; ++r) {
                blocks[v][r] = static_cast<std::uint8_t>(blocks[v][r] | (((value >> r) & 1) << c));
            }
        }
    }
    return blocks;
}

TEST(FastPath, OneRoundIsTheColumnSubstitutionForEveryColumnValue) {
    BuildCipherTables(CipherKey{31337u, {0, 0, 0, 0, 0, 0, 0}});
    auto blocks = EveryColumnValue();
    auto in = Flatten(blocks);
    std::vector<std::uint8_t> encrypted(in.size()), decrypted(in.size());
    EncryptBlocks(in.data(), encrypted.data(), blocks.size(), 0);
    DecryptBlocks(in.data(), decrypted.data(), blocks.size(), 0);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        Block forward, backward;
        ColumnSubstitute(blocks[k].data(), forward.data());
        ColumnSubstituteInverse(blocks[k].data(), backward.data());
        ASSERT_EQ(0, std::memcmp(forward.data(), &encrypted[8 * k], 8)) << "block " << k;
        ASSERT_EQ(0, std::memcmp(backward.data(), &decrypted[8 * k], 8)) << "block " << k;
    }
}

TEST(FastPath, TwoRoundsCarryEverySingleBitThroughThePermutation) {
    // With two rounds the block passes S P S; blocks whose first substitution leaves a single
    // bit send every one of the 64 bits through the permutation on its own.
    BuildCipherTables(CipherKey{5u, {1, 1, 1, 1, 1, 1, 1}});
    for (int bit = 0; bit < 64; ++bit) {
        Block single = test::ToBlock(std::uint64_t{1} << bit);
        Block x, fastForward, fastBackward;
        ColumnSubstituteInverse(single.data(), x.data());
        EncryptBlocks(x.data(), fastForward.data(), 1, 0);
        ASSERT_EQ(fastForward, test::Encrypt(x, 0)) << "bit " << bit;
        ColumnSubstitute(single.data(), x.data());
        DecryptBlocks(x.data(), fastBackward.data(), 1, 0);
        ASSERT_EQ(fastBackward, test::Decrypt(x, 0)) << "bit " << bit;
    }
}

class FastPathForKey : public ::testing::TestWithParam<CipherKey> {
  protected:
    void SetUp() override { BuildCipherTables(GetParam()); }
};

TEST_P(FastPathForKey, BulkEqualsBlockByBlockAtEveryStartingIndex) {
    SCOPED_TRACE(::testing::Message() << "random seed " << test::RandomSeed);
    // Long enough for several runs of interleaved blocks and a tail of single ones.
    auto blocks = test::RandomBlocks(7 * 8 * 2 + 13);
    auto in = Flatten(blocks);
    for (std::uint64_t first :
         std::initializer_list<std::uint64_t>{0, 1, 6, 13, (1ull << 40) + 3, UINT64_MAX - 124}) {
        SCOPED_TRACE(::testing::Message() << "first block index " << first);
        std::vector<std::uint8_t> encrypted(in.size()), decrypted(in.size());
        EncryptBlocks(in.data(), encrypted.data(), blocks.size(), first);
        DecryptBlocks(in.data(), decrypted.data(), blocks.size(), first);
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            ASSERT_EQ(0,
                      std::memcmp(test::Encrypt(blocks[k], first + k).data(), &encrypted[8 * k], 8))
                << "block " << k;
            ASSERT_EQ(0,
                      std::memcmp(test::Decrypt(blocks[k], first + k).data(), &decrypted[8 * k], 8))
                << "block " << k;
        }
    }
}

TEST_P(FastPathForKey, WorksInPlaceAndRoundTrips) {
    auto in = Flatten(test::RandomBlocks(100));
    auto data = in;
    EncryptBlocks(data.data(), data.data(), 100, 3);
    std::vector<std::uint8_t> separate(in.size());
    EncryptBlocks(in.data(), separate.data(), 100, 3);
    EXPECT_EQ(data, separate);
    EXPECT_NE(data, in);
    DecryptBlocks(data.data(), data.data(), 100, 3);
    EXPECT_EQ(data, in);
}

TEST_P(FastPathForKey, ZeroBlocksWriteNothing) {
    std::uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    const std::uint8_t in[8] = {};
    EncryptBlocks(in, out, 0, 0);
    DecryptBlocks(in, out, 0, 0);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[7], 9);
}

INSTANTIATE_TEST_SUITE_P(Keys, FastPathForKey, test::TestKeys, test::KeyName);

}  // namespace
}  // namespace jiami
