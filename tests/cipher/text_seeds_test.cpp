// SPDX-License-Identifier: MIT
#include "cipher/text_seeds.h"

#include <gtest/gtest.h>

#include <string>

#include "cipher/seed_tables.h"

namespace jiami {
namespace {

// The round counts under which every block decrypts to text bytes, from the cipher itself.
std::uint16_t TextRoundsOfTheCipher(std::uint32_t seed, const std::vector<Block>& blocks) {
    std::uint16_t rounds = 0;
    for (int r = 1; r <= MaxRoundCount; ++r) {
        CipherKey key{seed, {}};
        key.RoundSchedule.fill(r - 1);
        const KeyTables tables(key);
        bool all = true;
        for (const Block& b : blocks) {
            Block out;
            DecryptBlock(tables, b.data(), out.data(), 0);
            for (std::uint8_t byte : out) {
                all = all && TextByte(byte);
            }
        }
        if (all) {
            rounds = static_cast<std::uint16_t>(rounds | 1u << (r - 1));
        }
    }
    return rounds;
}

std::vector<TextSeedMatch> Matches(std::uint64_t first, std::uint64_t count,
                                   const std::vector<Block>& blocks, BulkPath path) {
    std::vector<TextSeedMatch> matches;
    const TextProbeGroup groups[] = {blocks};
    MatchTextSeeds(first, count, groups, path, matches);
    return matches;
}

class MatchTextSeedsOnPath : public ::testing::TestWithParam<BulkPath> {
  protected:
    void SetUp() override {
        if (GetParam() == BulkPath::Fast && !FastSeedPathSupported()) {
            GTEST_SKIP() << "this processor has no AVX-512 with VBMI and GFNI";
        }
    }
};

// On one block most seeds match at some round count: every seed of a short run, matched or not,
// against the network's own decryption, and the walk's inverse tables followed over many steps.
TEST_P(MatchTextSeedsOnPath, EqualsTheCipherSeedBySeed) {
    const std::vector<Block> blocks = {{0x3c, 0x91, 0x07, 0xe2, 0x5a, 0x18, 0xbb, 0x40}};
    constexpr std::uint64_t First = 1000;
    constexpr std::uint64_t Count = 40;
    const std::vector<TextSeedMatch> matches = Matches(First, Count, blocks, GetParam());
    std::size_t m = 0;
    for (std::uint64_t position = First; position < First + Count; ++position) {
        const std::uint32_t seed = SeedAtPosition(position);
        const std::uint16_t expected = TextRoundsOfTheCipher(seed, blocks);
        const std::uint16_t got =
            m < matches.size() && matches[m].seed == seed ? matches[m++].rounds[0] : 0;
        EXPECT_EQ(got, expected) << "position " << position;
    }
    EXPECT_EQ(m, matches.size());
}

// Blocks of text encrypted with a planted seed and round count are found among many seeds, after
// thousands of steps of the walk; both paths give the same matches.
TEST_P(MatchTextSeedsOnPath, FindsThePlantedSeedAmongMany) {
    constexpr std::uint64_t Planted = 70001;
    const std::uint32_t seed = SeedAtPosition(Planted);
    const std::string text = "Plain text, in ASCII: eight blocks of it, tried at once. ";
    CipherKey key{seed, {}};
    key.RoundSchedule.fill(6);
    const KeyTables tables(key);
    std::vector<Block> blocks;
    for (std::size_t b = 0; b < 7; ++b) {
        Block plain;
        std::copy_n(text.begin() + static_cast<long>(8 * b), 8, plain.begin());
        Block cipher;
        EncryptBlock(tables, plain.data(), cipher.data(), 0);
        blocks.push_back(cipher);
    }
    const std::vector<TextSeedMatch> matches = Matches(Planted - 20000, 30000, blocks, GetParam());
    const auto planted = std::find_if(matches.begin(), matches.end(),
                                      [&](const TextSeedMatch& m) { return m.seed == seed; });
    ASSERT_NE(planted, matches.end());
    EXPECT_NE(planted->rounds[0] & (1u << 6), 0u);
    // Seven blocks of text bytes by chance: (225/256)^56 at each of ten round counts.
    EXPECT_LT(matches.size(), 30000 * 0.016);
    if (FastSeedPathSupported()) {
        const std::vector<TextSeedMatch> portable =
            Matches(Planted - 20000, 30000, blocks, BulkPath::Portable);
        ASSERT_EQ(portable.size(), matches.size());
        for (std::size_t i = 0; i < matches.size(); ++i) {
            EXPECT_EQ(portable[i].seed, matches[i].seed);
            EXPECT_EQ(portable[i].rounds, matches[i].rounds);
            EXPECT_EQ(portable[i].rounds[1], 0u);
        }
    }
}

// A second group is tried only where the first fits, and a seed matches only where both do.
TEST_P(MatchTextSeedsOnPath, EveryGroupMustFit) {
    const std::vector<Block> a = {{0x3c, 0x91, 0x07, 0xe2, 0x5a, 0x18, 0xbb, 0x40}};
    const std::vector<Block> b = {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};
    const TextProbeGroup both[] = {a, b};
    std::vector<TextSeedMatch> matches;
    MatchTextSeeds(1000, 40, both, GetParam(), matches);
    const std::vector<TextSeedMatch> first = Matches(1000, 40, a, GetParam());
    const std::vector<TextSeedMatch> second = Matches(1000, 40, b, GetParam());
    std::size_t expected = 0;
    for (const TextSeedMatch& m : first) {
        const auto other = std::find_if(second.begin(), second.end(),
                                        [&](const TextSeedMatch& o) { return o.seed == m.seed; });
        if (other != second.end()) {
            ASSERT_LT(expected, matches.size());
            EXPECT_EQ(matches[expected].seed, m.seed);
            EXPECT_EQ(matches[expected].rounds[0], m.rounds[0]);
            EXPECT_EQ(matches[expected].rounds[1], other->rounds[0]);
            ++expected;
        }
    }
    EXPECT_EQ(matches.size(), expected);
    EXPECT_GT(expected, 0u);
}

TEST(SeedDecryption, EqualsTheCipherAtEveryRoundCount) {
    for (const std::uint32_t seed : {0u, 123456789u}) {
        const SeedDecryption decryption(seed);
        const Block block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};
        const std::array<Block, MaxRoundCount> all = decryption.AllRoundCounts(block);
        for (int r = 1; r <= MaxRoundCount; ++r) {
            CipherKey key{seed, {}};
            key.RoundSchedule.fill(r - 1);
            Block out;
            DecryptBlock(KeyTables(key), block.data(), out.data(), 0);
            EXPECT_EQ(all[static_cast<std::size_t>(r - 1)], out)
                << "seed " << seed << " rounds " << r;
        }
    }
}

TEST_P(MatchTextSeedsOnPath, RefusesEmptyOrOversizedGroupsAndPositionsPastTheLast) {
    std::vector<TextSeedMatch> matches;
    const std::vector<Block> one(1);
    const std::vector<Block> nine(9);
    const TextProbeGroup empty[] = {TextProbeGroup{}};
    const TextProbeGroup tooMany[] = {nine};
    const TextProbeGroup fine[] = {one};
    const std::vector<TextProbeGroup> eight(8, one);
    EXPECT_THROW(MatchTextSeeds(0, 1, {}, GetParam(), matches), std::invalid_argument);
    EXPECT_THROW(MatchTextSeeds(0, 1, empty, GetParam(), matches), std::invalid_argument);
    EXPECT_THROW(MatchTextSeeds(0, 1, tooMany, GetParam(), matches), std::invalid_argument);
    EXPECT_THROW(MatchTextSeeds(0, 1, eight, GetParam(), matches), std::invalid_argument);
    EXPECT_THROW(MatchTextSeeds(std::uint64_t{1} << 32, 1, fine, GetParam(), matches),
                 std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Paths, MatchTextSeedsOnPath,
                         ::testing::Values(BulkPath::Portable, BulkPath::Fast),
                         [](const auto& row) {
                             return std::string(row.param == BulkPath::Fast ? "Fast" : "Portable");
                         });

}  // namespace
}  // namespace jiami
