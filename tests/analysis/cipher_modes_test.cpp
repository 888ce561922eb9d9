// SPDX-License-Identifier: MIT
// The modes of the patterns view against their definitions written out block by block, in
// pieces of any size; and what each mode hides of a repetitive plaintext.
#include "analysis/cipher_modes.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/block_bits.h"

namespace jiami {
namespace {

// Each mode as defined, one block at a time through EncryptBlock.
std::string Reference(const KeyTables& key, const std::string& bytes, CipherMode mode, int rounds) {
    std::string out = bytes;
    std::uint64_t previous = 0;
    const auto fixed = WithRoundSchedule(
        key, {rounds - 1, rounds - 1, rounds - 1, rounds - 1, rounds - 1, rounds - 1, rounds - 1});
    for (std::size_t i = 0; i < bytes.size() / BlockSize; ++i) {
        Block block;
        std::copy_n(bytes.data() + i * BlockSize, BlockSize, block.begin());
        if (mode == CipherMode::Chained) {
            block = WordBlock(BlockWord(block) ^ previous);
        }
        EncryptBlock(mode == CipherMode::Fixed ? *fixed : key, block.data(), block.data(), i);
        previous = BlockWord(block);
        std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(i * 8));
    }
    return out;
}

std::string Repetitive(std::size_t blocks) {
    std::string bytes;
    for (std::size_t i = 0; i < blocks; ++i) {
        bytes += i % 5 == 4 ? "--------" : "xxxxxxxx";
    }
    return bytes + "end";  // a tail of 3 bytes stays as it is
}

TEST(CipherModesTest, EachModeIsItsDefinitionInPiecesOfAnySize) {
    const auto key = BuildKeyTables(CipherKey{99, {2, 7, 1, 8, 2, 8, 1}});
    const std::string bytes = Repetitive(150);
    for (const auto& [mode, rounds] : {std::pair{CipherMode::Position, 0},
                                       {CipherMode::Fixed, 1},
                                       {CipherMode::Fixed, 10},
                                       {CipherMode::Chained, 0}}) {
        SCOPED_TRACE(CipherModeName(mode));
        const std::string expected = Reference(*key, bytes, mode, rounds == 0 ? 4 : rounds);
        EXPECT_EQ(EncryptInMode(key, bytes, mode, rounds == 0 ? 4 : rounds), expected);
        // The same in pieces of 1, 7 and 64 blocks, in place.
        for (const std::size_t piece : {1u, 7u, 64u}) {
            SCOPED_TRACE(piece);
            std::string out = bytes;
            ModeEncryptor encryptor(key, mode, rounds == 0 ? 4 : rounds);
            auto* data = reinterpret_cast<std::uint8_t*>(out.data());
            const std::size_t blocks = out.size() / BlockSize;
            for (std::size_t at = 0; at < blocks; at += piece) {
                encryptor.Encrypt(data + at * BlockSize, data + at * BlockSize,
                                  std::min(piece, blocks - at));
            }
            EXPECT_EQ(out, expected);
        }
    }
}

TEST(CipherModesTest, WhatEachModeShowsOfARepetitivePlaintext) {
    const auto key = BuildKeyTables();
    const std::string bytes = Repetitive(70);
    auto patterns = [&](CipherMode mode, int rounds) {
        return FindModePatterns(bytes, EncryptInMode(key, bytes, mode, rounds), mode, rounds);
    };
    // One round count for all: equal blocks give equal ciphertext, as in the plaintext.
    const ModePatterns fixed = patterns(CipherMode::Fixed, 4);
    EXPECT_EQ(fixed.fixedRounds, 4);
    EXPECT_EQ(fixed.plaintext.distinctBlocks, 2u);
    EXPECT_EQ(fixed.ciphertext.repeatedBlocks, fixed.plaintext.repeatedBlocks);
    EXPECT_EQ(fixed.ciphertext.trailingBytes, 3u);
    // The position schedule hides some repeats, but not those a multiple of 7 apart.
    const ModePatterns position = patterns(CipherMode::Position, 0);
    EXPECT_EQ(position.fixedRounds, 0);
    EXPECT_LT(position.ciphertext.repeatedBlocks, position.plaintext.repeatedBlocks);
    EXPECT_GT(position.ciphertext.distances.count(7), 0u);
    // Chaining hides them all.
    EXPECT_EQ(patterns(CipherMode::Chained, 0).ciphertext.repeatedBlocks, 0u);
}

TEST(CipherModesTest, NamesAndRefusals) {
    for (const CipherMode mode : {CipherMode::Position, CipherMode::Fixed, CipherMode::Chained}) {
        EXPECT_EQ(ParseCipherMode(CipherModeName(mode)), mode);
    }
    EXPECT_EQ(ParseCipherMode("Fixed"), std::nullopt);
    EXPECT_EQ(ParseCipherMode(""), std::nullopt);
    const auto key = BuildKeyTables();
    EXPECT_THROW(ModeEncryptor(key, CipherMode::Fixed, 0), std::invalid_argument);
    EXPECT_THROW(ModeEncryptor(key, CipherMode::Fixed, 11), std::invalid_argument);
    EXPECT_NO_THROW(ModeEncryptor(key, CipherMode::Chained, 0));  // counts only when fixed
}

}  // namespace
}  // namespace jiami
