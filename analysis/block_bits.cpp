// SPDX-License-Identifier: MIT
#include "analysis/block_bits.h"

namespace jiami {

// Gives a block's bits by column and turns whole blocks into hex text and back; BlockHex writes
// lower case, high digit first, and ParseBlockHex takes either case.
int ColumnValue(const Block& block, int column) noexcept {
    int value = 0;
    for (int r = 0; r < 8; ++r) {
        // Row r supplies bit r: a column set in rows 0 and 3 only gives 1 + 8 = 9.
        value |= ((block[static_cast<std::size_t>(r)] >> column) & 1) << r;
    }
    return value;
}

std::string BlockHex(const Block& block) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : block) {
        text += Digits[byte >> 4];
        text += Digits[byte & 0xF];
    }
    return text;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<Block> ParseBlockHex(std::string_view text) {
    // Exactly two digits per byte, so a prefix or spaces are refused and the indexing below stays
    // in range.
    if (text.size() != 2 * BlockSize) {
        return std::nullopt;
    }
    Block block;
    for (std::size_t i = 0; i < BlockSize; ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        block[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return block;
}

}  // namespace jiami
