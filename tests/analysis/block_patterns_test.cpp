// SPDX-License-Identifier: MIT
#include "analysis/block_patterns.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/test_files.h"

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

// Beyond what it keeps in memory the finder spreads the blocks over temporary files by value,
// splits a part too large to sort again by more bits, counts a part of one value as it comes,
// and spreads large parts by 16 more bits before sorting: each way must give exactly what the
// in-memory count gives. Small limits take every way with small inputs.
TEST(BlockPatternFinder, GivesTheSameThroughTemporaryFilesAsInMemory) {
    constexpr std::size_t Blocks = 50000;
    std::mt19937_64 random(test::RandomSeed);
    const auto block = [](std::uint64_t word) {
        std::string bytes(BlockSize, '\0');
        std::memcpy(bytes.data(), &word, BlockSize);
        return bytes;
    };
    std::string distinct, oneValue, heavyAndRandom, fewValues;
    for (std::size_t i = 0; i < Blocks; ++i) {
        distinct += block(random());
        oneValue += block(0);
        heavyAndRandom += block(i % 3 == 0 ? 0x4242 : random() % 50000);
        fewValues += block(random() % 7);
    }
    const std::pair<const char*, std::string> inputs[] = {
        {"distinct", distinct + "tail"},
        {"one value", oneValue},
        {"a heavy value among repeats", heavyAndRandom},
        {"seven values", fewValues},
    };
    // Batches of a few records: many are written at once by two threads, and must land in file
    // order (a part of one value is counted as it comes).
    const BlockPatternLimits small[] = {
        {64, 512, 32, 7},           // spills, splits parts of random values, spreads what it sorts
        {1, 4096, 1u << 30, 1000},  // spills from the first block, sorts without spreading
        {1000, 1u << 20, 64},       // spills, sorts whole parts, spread by 16 bits
    };
    test::TempFolder folder;
    ASSERT_EQ(::setenv("TMPDIR", folder.Path().c_str(), 1), 0);
    for (const auto& [name, bytes] : inputs) {
        const BlockPatterns expected = Find(bytes);
        for (const BlockPatternLimits& limits : small) {
            SCOPED_TRACE(::testing::Message()
                         << name << ", in memory " << limits.inMemoryRecords << ", loaded "
                         << limits.loadedRecords << ", spread " << limits.spreadRecords
                         << ", batch " << limits.batchRecords);
            BlockPatternFinder finder(limits);
            finder.Add(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            EXPECT_TRUE(folder.Names().empty()) << "a temporary file has a name";
            const BlockPatterns p = finder.Result();
            EXPECT_EQ(p.blocks, expected.blocks);
            EXPECT_EQ(p.trailingBytes, expected.trailingBytes);
            EXPECT_EQ(p.distinctBlocks, expected.distinctBlocks);
            EXPECT_EQ(p.repeatedBlocks, expected.repeatedBlocks);
            EXPECT_EQ(p.distances, expected.distances);
            EXPECT_THROW(finder.Result(), std::logic_error);
        }
    }
    ::unsetenv("TMPDIR");
}

// A temporary file that cannot be made says why and where, so that the front end can name it.
TEST(BlockPatternFinder, NamesTheTemporaryFileItCannotMake) {
    test::TempFolder folder;
    const std::filesystem::path missing = folder.Path() / "missing";
    ASSERT_EQ(::setenv("TMPDIR", missing.c_str(), 1), 0);
    const std::string bytes(64, 'x');
    BlockPatternFinder finder({4, 64, 32});
    try {
        finder.Add(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        (void)finder.Result();
        ADD_FAILURE() << "no temporary file was needed";
    } catch (const BlockPatternsFileError& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
        EXPECT_EQ(e.Path().parent_path(), missing);
        EXPECT_TRUE(e.Path().filename().string().starts_with(".jiami-patterns-")) << e.Path();
    }
    ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace jiami
