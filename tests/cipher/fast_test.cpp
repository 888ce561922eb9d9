// SPDX-License-Identifier: MIT
// The bulk functions run tables compiled from the network, on one of two paths: portable lookup
// tables and, where the processor has it, AVX-512. These tests hold both to exactly what the
// network gives, and the fast path to the portable one across lengths, starting indices and keys.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "bulk_path.h"
#include "cipher/fast.h"
#include "cipher/fast_avx512.h"
#include "test_support.h"

namespace jiami {
namespace {

// The bulk functions are compared with the single-block ones and the two bulk paths with each
// other. Inputs are built as blocks, flattened to bytes, run through EncryptBlocks and
// DecryptBlocks, and compared eight bytes at a time. The parameterised tests select a path through
// their fixture before the body runs, and the body then builds the key's tables. The direct
// comparison of paths passes its key tables explicitly and switches path inside the loop. The last
// tests cover how a path is chosen and what happens when the fast one is not available.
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
            // For a fixed column the offset only rotates the sequence, so v still runs through all
            // 256 values. It also gives the columns different values within a block: for v = 0
            // they are 0, 37, 74, 111, 148, 185, 222 and 3.
            int value = (v + 37 * c) % 256;
            for (int r = 0; r < 8; ++r) {
                blocks[v][r] = static_cast<std::uint8_t>(blocks[v][r] | (((value >> r) & 1) << c));
            }
        }
    }
    return blocks;
}

using BulkPathTest = test::OnBulkPath<>;

TEST_P(BulkPathTest, OneRoundIsTheColumnSubstitutionForEveryColumnValue) {
    // With each digit 0, blocks at any index get a single round and no permutation, so the bulk
    // output has to be the bare substitution.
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

TEST_P(BulkPathTest, TwoRoundsCarryEverySingleBitThroughThePermutation) {
    // With two rounds the block passes S P S; blocks whose first substitution leaves a single
    // bit send every one of the 64 bits through the permutation on its own. A whole vector run
    // of them puts every bit in every lane.
    BuildCipherTables(CipherKey{5u, {1, 1, 1, 1, 1, 1, 1}});
    std::vector<Block> forwardIn(Avx512RunBlocks), backwardIn(Avx512RunBlocks);
    std::vector<Block> forwardOut(64), backwardOut(64);
    for (int bit = 0; bit < 64; ++bit) {
        Block single = test::ToBlock(std::uint64_t{1} << bit);
        // Undoing the substitution beforehand means that the first layer of encryption turns this
        // block into the single bit. Decryption begins with the inverse substitution, so its input
        // is prepared with the forward one.
        ColumnSubstituteInverse(single.data(), forwardIn[bit].data());
        ColumnSubstitute(single.data(), backwardIn[bit].data());
        forwardOut[bit] = test::Encrypt(forwardIn[bit], 0);
        backwardOut[bit] = test::Decrypt(backwardIn[bit], 0);
    }
    // The 64 patterns repeat to fill the run, and the expected results are therefore looked up by
    // k % 64.
    for (std::size_t k = 64; k < Avx512RunBlocks; ++k) {
        forwardIn[k] = forwardIn[k % 64];
        backwardIn[k] = backwardIn[k % 64];
    }
    auto encrypted = Flatten(forwardIn);
    auto decrypted = Flatten(backwardIn);
    // Both calls work in place, so this test also covers equal input and output pointers.
    EncryptBlocks(encrypted.data(), encrypted.data(), Avx512RunBlocks, 0);
    DecryptBlocks(decrypted.data(), decrypted.data(), Avx512RunBlocks, 0);
    for (std::size_t k = 0; k < Avx512RunBlocks; ++k) {
        ASSERT_EQ(0, std::memcmp(forwardOut[k % 64].data(), &encrypted[8 * k], 8))
            << "block " << k << ", bit " << k % 64;
        ASSERT_EQ(0, std::memcmp(backwardOut[k % 64].data(), &decrypted[8 * k], 8))
            << "block " << k << ", bit " << k % 64;
    }
}

TEST_P(BulkPathTest, ZeroBlocksWriteNothing) {
    BuildCipherTables();
    // The nines are a marker: with a count of 0, any write to the start or end of the buffer would
    // replace them with something the checks notice.
    std::uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    const std::uint8_t in[8] = {};
    EncryptBlocks(in, out, 0, 0);
    DecryptBlocks(in, out, 0, 0);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[7], 9);
}

INSTANTIATE_TEST_SUITE_P(Paths, BulkPathTest, test::BothPaths,
                         [](const auto& param) { return test::PathName(param.param); });

using BulkPathForKey = test::OnBulkPath<std::tuple<CipherKey, BulkPath>>;

TEST_P(BulkPathForKey, BulkEqualsBlockByBlockAtEveryStartingIndex) {
    BuildCipherTables(std::get<CipherKey>(GetParam()));
    SCOPED_TRACE(::testing::Message() << "random seed " << test::RandomSeed);
    // A whole vector run and a padded one, or on the portable path several runs of interleaved
    // blocks and a tail of single ones.
    auto blocks = test::RandomBlocks(Avx512RunBlocks + 130);
    auto in = Flatten(blocks);
    // These starts fall in phases 0, 1, 6, 6, 5 and 3 of the schedule. (1 << 40) + 3 is in phase 5
    // but would drop to phase 3 if the index were cut to 32 bits. The last start leaves room for
    // the 578 blocks, ending at UINT64_MAX - 23, so the index does not wrap.
    for (std::uint64_t first :
         std::initializer_list<std::uint64_t>{0, 1, 6, 13, (1ull << 40) + 3, UINT64_MAX - 600}) {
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

TEST_P(BulkPathForKey, WorksInPlaceAndRoundTrips) {
    BuildCipherTables(std::get<CipherKey>(GetParam()));
    // 100 blocks stay below a quarter of a run (112), while 1000 make two runs of 448 and a
    // remainder of 104.
    for (std::size_t count : {100, 1000}) {
        SCOPED_TRACE(::testing::Message() << count << " blocks");
        auto in = Flatten(test::RandomBlocks(count));
        auto data = in;
        EncryptBlocks(data.data(), data.data(), count, 3);
        std::vector<std::uint8_t> separate(in.size());
        EncryptBlocks(in.data(), separate.data(), count, 3);
        EXPECT_EQ(data, separate);
        // Without this check, functions that merely copied their input would pass the other three.
        EXPECT_NE(data, in);
        DecryptBlocks(data.data(), data.data(), count, 3);
        EXPECT_EQ(data, in);
    }
}

INSTANTIATE_TEST_SUITE_P(KeysAndPaths, BulkPathForKey,
                         ::testing::Combine(test::TestKeys, test::BothPaths),
                         [](const auto& param) {
                             // The parameter is a pair here, so the key's name is built from the
                             // key and the row index alone. The path is added because googletest
                             // needs distinct names and each key appears once per path.
                             return test::KeyName({std::get<CipherKey>(param.param), param.index}) +
                                    test::PathName(std::get<BulkPath>(param.param));
                         });

using BulkFunction = void (*)(const KeyTables&, const std::uint8_t*, std::uint8_t*, std::size_t,
                              std::uint64_t);

// The fast path against the portable one, for two keys used side by side: lengths around the
// register (8 blocks), the stretch of one round count's lanes (56), a group (64), the padding
// threshold and the run (448), in place and apart, from every starting phase.
TEST(FastPath, EqualsThePortablePathForEveryLengthAndStartingIndex) {
    if (!FastBulkPathSupported()) {
        GTEST_SKIP() << test::FastPathMissing();
    }
    // Both key tables stay alive for the whole test, since the loop below holds only raw pointers
    // to them.
    const auto first = BuildKeyTables();
    const auto second = BuildKeyTables(CipherKey{987654321u, {0, 9, 2, 7, 1, 1, 5}});
    const std::size_t run = Avx512RunBlocks;
    const std::size_t lengths[] = {0,           1,        7,           8,       55,
                                   56,          57,       63,          64,      65,
                                   run / 4 - 1, run / 4,  run - 1,     run,     run + 1,
                                   run + 7,     run + 64, 2 * run - 1, 2 * run, 3 * run + 200};
    // The input is as long as the greatest length in the table; shorter cases use its first
    // blocks.
    const auto input = Flatten(test::RandomBlocks(3 * run + 200));
    const struct {
        const char* name;
        BulkFunction transform;
    } ways[] = {{"encrypt", EncryptBlocks}, {"decrypt", DecryptBlocks}};
    for (const auto* key : {first.get(), second.get()}) {
        for (std::size_t count : lengths) {
            // 0 to 6 cover each phase of the schedule. The two large starts fall in phases 4 and
            // 2, so they must act like small indices of the same phase.
            for (std::uint64_t start :
                 std::initializer_list<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 1000003, 1ull << 40}) {
                for (const auto& way : ways) {
                    SCOPED_TRACE(::testing::Message()
                                 << way.name << ", " << (key == first.get() ? "built-in" : "other")
                                 << " key, " << count << " blocks from index " << start);
                    const std::size_t bytes = 8 * count;
                    // One block more than the output, which neither path may touch.
                    std::vector<std::uint8_t> portable(bytes + 8, 0xA5), fast(bytes + 8, 0xA5);
                    // This buffer holds exactly the blocks being processed, with no spare block at
                    // the end.
                    std::vector<std::uint8_t> inPlace(input.begin(), input.begin() + bytes);
                    {
                        // The inner braces end this scope, which puts the earlier path back,
                        // before the fast one is selected. Each scope restores the path it found
                        // when it was made.
                        test::BulkPathScope scope(BulkPath::Portable);
                        way.transform(*key, input.data(), portable.data(), count, start);
                    }
                    test::BulkPathScope scope(BulkPath::Fast);
                    way.transform(*key, input.data(), fast.data(), count, start);
                    way.transform(*key, inPlace.data(), inPlace.data(), count, start);
                    // The spare block is part of the comparison, so a path that alone wrote past
                    // its output would differ here from the other.
                    ASSERT_EQ(fast, portable);
                    // Vector equality includes the size, so the spare block has to go before
                    // comparing with the in-place result.
                    portable.resize(bytes);
                    ASSERT_EQ(inPlace, portable) << "in place";
                }
            }
        }
    }
}

TEST(BulkPathChoice, StartsFastWhereTheProcessorHasItUnlessJiamiPortableIsSet) {
    struct Case {
        const char* setting;
        bool supported;
        BulkPath expected;
    };
    // Only the exact text "0" counts as off among the digits: "00" selects the portable path, so
    // the setting is not read as a number. Without processor support the result is portable
    // whatever the setting.
    const Case cases[] = {
        {nullptr, true, BulkPath::Fast},      {"", true, BulkPath::Fast},
        {"0", true, BulkPath::Fast},          {"1", true, BulkPath::Portable},
        {"yes", true, BulkPath::Portable},    {"00", true, BulkPath::Portable},
        {nullptr, false, BulkPath::Portable}, {"0", false, BulkPath::Portable},
    };
    for (const Case& c : cases) {
        // The setting and the support flag are passed in as arguments, so the cases can be tried
        // on any processor without touching the environment.
        EXPECT_EQ(StartingBulkPath(c.setting, c.supported), c.expected)
            << "JIAMI_PORTABLE=" << (c.setting ? c.setting : "(unset)") << ", fast path "
            << (c.supported ? "supported" : "missing");
    }
}

TEST(BulkPathChoice, SelectingFallsBackToPortableWhereTheFastPathIsMissing) {
    test::BulkPathScope portable(BulkPath::Portable);
    EXPECT_EQ(portable.Got(), BulkPath::Portable);
    EXPECT_EQ(ActiveBulkPath(), BulkPath::Portable);
    // This scope is nested in the portable one. They are destroyed in reverse order, so the path
    // goes back to portable first and then to the one active before the test.
    test::BulkPathScope fast(BulkPath::Fast);
    // The expected path depends on the processor, so the test has something to check with or
    // without the fast path and needs no skip.
    const BulkPath expected = FastBulkPathSupported() ? BulkPath::Fast : BulkPath::Portable;
    EXPECT_EQ(fast.Got(), expected);
    EXPECT_EQ(ActiveBulkPath(), expected);
}

}  // namespace
}  // namespace jiami
