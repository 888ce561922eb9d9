// SPDX-License-Identifier: MIT
// A block's bits as the analysis sees them: bit n = 8*r + c is bit c of byte r, so a 64-bit
// word holds a block with byte 0 in its low byte; column c read as a byte takes bit r from
// row r.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/cipher.h"

namespace jiami {

// Bits of a block as a word (bit n of the word = bit n of the block) and back.
inline std::uint64_t BlockWord(const Block& block) noexcept {
    return LoadLittleEndian64(block.data());
}
inline Block WordBlock(std::uint64_t word) noexcept {
    Block block;
    StoreLittleEndian64(block.data(), word);
    return block;
}

// The value of column c (0..7): bit r of the result is bit c of byte r.
int ColumnValue(const Block& block, int column) noexcept;

// The bits of column c, as a set in a word.
constexpr std::uint64_t ColumnBits(int column) noexcept {
    return 0x0101010101010101ull << column;
}

// 16 lower-case hex digits, byte 0 first.
std::string BlockHex(const Block& block);

// 16 hex digits (either case), byte 0 first; nothing for any other text.
std::optional<Block> ParseBlockHex(std::string_view text);

}  // namespace jiami
