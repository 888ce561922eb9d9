// SPDX-License-Identifier: MIT
#include "analysis/block_patterns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace jiami {
namespace {

// Blocks named by letters: "ABAB" is four blocks, A and B each 8 equal bytes.
std::string Blocks(const std::string& letters) {
    std::string bytes;
    for (char letter : letters) {
        bytes += std::string(BlockSize, letter);
    }
    return bytes;
}

BlockPatterns Find(const std::string& bytes) {
    return FindBlockPatterns(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(FindBlockPatterns, CountsRepeatsAndTheDistanceToTheNearestEarlierEqualBlock) {
    struct Case {
        std::string bytes;
        std::uint64_t blocks, distinct, repeated, trailing;
        std::map<std::uint64_t, std::uint64_t> distances;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0, {}},
        {"abc", 0, 0, 0, 3, {}},
        {Blocks("ABCD"), 4, 4, 0, 0, {}},
        {Blocks("AAAA"), 4, 1, 3, 0, {{1, 3}}},
        {Blocks("ABCDEFGA"), 8, 7, 1, 0, {{7, 1}}},
        {Blocks("ABCDEFGABCDEFGA") + "xyz", 15, 7, 8, 3, {{7, 8}}},
        {Blocks("ABAXBA"), 6, 3, 3, 0, {{2, 1}, {3, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const BlockPatterns p = Find(c.bytes);
        EXPECT_EQ(p.blocks, c.blocks);
        EXPECT_EQ(p.distinctBlocks, c.distinct);
        EXPECT_EQ(p.repeatedBlocks, c.repeated);
        EXPECT_EQ(p.trailingBytes, c.trailing);
        EXPECT_EQ(p.distances, c.distances);
    }
}

TEST(BlockPatternFinder, GivesTheSameForAFileInPiecesOfAnySize) {
    const std::string bytes = Blocks("ABCDEFGABCDEFGAQQ") + "tail";
    const BlockPatterns whole = Find(bytes);
    for (std::size_t piece : {1u, 3u, 7u, 8u, 13u}) {
        BlockPatternFinder finder;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::size_t n = std::min(piece, bytes.size() - at);
            finder.Add(reinterpret_cast<const std::uint8_t*>(bytes.data() + at), n);
        }
        const BlockPatterns p = finder.Result();
        EXPECT_EQ(p.blocks, whole.blocks) << piece;
        EXPECT_EQ(p.repeatedBlocks, whole.repeatedBlocks) << piece;
        EXPECT_EQ(p.trailingBytes, 4u) << piece;
        EXPECT_EQ(p.distances, whole.distances) << piece;
    }
}

// The leak the analysis is for: a plaintext of one repeated block encrypts to a ciphertext
// that repeats with the period of the round schedule (and wherever two indices of the schedule
// share a digit).
TEST(FindBlockPatterns, EqualPlaintextBlocksSevenApartShowInTheCiphertext) {
    const auto key = BuildKeyTables();  // schedule 3141592: indices 1 and 3 share a digit
    std::string bytes = Blocks(std::string(70, 'x'));
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    EncryptBlocks(*key, data, data, 70, 0);
    const BlockPatterns p = Find(bytes);
    EXPECT_EQ(p.blocks, 70u);
    EXPECT_EQ(p.distinctBlocks, 6u);
    EXPECT_EQ(p.repeatedBlocks, 64u);
    const std::map<std::uint64_t, std::uint64_t> expected = {{2, 10}, {5, 9}, {7, 45}};
    EXPECT_EQ(p.distances, expected);
}

}  // namespace
}  // namespace jiami
