// SPDX-License-Identifier: MIT
#include "analysis/block_patterns.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "commands/errors.h"
#include "commands/temporary_files.h"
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

// The temporary files in a folder of the test's own, as jiami-cli makes them.
class FolderFiles final : public TemporaryFiles {
  public:
    explicit FolderFiles(const std::filesystem::path& folder) : folder_(folder) {}
    int Create() override { return folder_.CreateFile(); }
    void Claim(std::uint64_t bytes) override { folder_.Claim(bytes); }
    const std::filesystem::path& Folder() const noexcept override { return folder_.Path(); }

  private:
    TemporaryFolder folder_;
};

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
    const auto files = std::make_shared<FolderFiles>(folder.Path());
    for (const auto& [name, bytes] : inputs) {
        const BlockPatterns expected = Find(bytes);
        for (const BlockPatternLimits& limits : small) {
            SCOPED_TRACE(::testing::Message()
                         << name << ", in memory " << limits.inMemoryRecords << ", loaded "
                         << limits.loadedRecords << ", spread " << limits.spreadRecords
                         << ", batch " << limits.batchRecords);
            BlockPatternFinder finder(limits, files);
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
}

// What the temporary files raise reaches the caller, from whichever thread met it: a folder
// that is missing, and a file system too full to take more.
TEST(BlockPatternFinder, RaisesWhatItsTemporaryFilesRaise) {
    test::TempFolder folder;
    const std::string bytes = Blocks("ABCDEFGHIJKLMNOP");
    const struct {
        const char* name;
        BlockPatternLimits limits;
    } cases[] = {
        {"on the caller's thread", {4, 64, 32, 1u << 30}},
        {"on a writer thread", {4, 64, 32, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlockPatternFinder finder(c.limits, std::make_shared<FolderFiles>(folder.Path() / "none"));
        try {
            finder.Add(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            (void)finder.Result();
            ADD_FAILURE() << "no temporary file was needed";
        } catch (const IoError& e) {
            EXPECT_EQ(e.Errno(), ENOENT);
            EXPECT_EQ(e.Path(), folder.Path() / "none");
        }
    }
}

// Without temporary files every record stays in memory, whatever the limits say.
TEST(BlockPatternFinder, KeepsEverythingInMemoryWithoutTemporaryFiles) {
    const std::string bytes = Blocks("ABABCCA");
    BlockPatternFinder finder({1, 64, 32, 2});
    finder.Add(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const BlockPatterns p = finder.Result();
    EXPECT_EQ(p.repeatedBlocks, 4u);
    EXPECT_EQ(p.distinctBlocks, 3u);
    EXPECT_NO_THROW((void)finder.Result());  // counted in memory, it may be asked again
}

}  // namespace
}  // namespace jiami
