// SPDX-License-Identifier: MIT
// How a file of bytes falls into 8-byte blocks: the whole blocks, the bytes after them, the
// spaces that pad a text to whole blocks, and a short text as one block. The window, the lab
// and jiami-cli all count with these.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cipher/cipher.h"

namespace jiami {

// The 1 to 8 spaces that pad `length` bytes to whole blocks: a text of whole blocks gets a
// block of spaces, so a padded file always ends in at least one.
constexpr std::size_t PaddingSpaces(std::uint64_t length) noexcept {
    return BlockSize - static_cast<std::size_t>(length % BlockSize);
}

// `length` with its padding spaces.
constexpr std::uint64_t PaddedLength(std::uint64_t length) noexcept {
    return length + PaddingSpaces(length);
}

// The bytes of the whole blocks in `length` bytes.
constexpr std::uint64_t WholeBlockBytes(std::uint64_t length) noexcept {
    return length / BlockSize * BlockSize;
}

// The 0 to 7 bytes after the last whole block.
constexpr std::size_t TrailingBytes(std::uint64_t length) noexcept {
    return static_cast<std::size_t>(length % BlockSize);
}

// A text of at most 8 bytes as one block, spaces after it; nothing for a longer text.
inline std::optional<Block> SpacePaddedBlock(std::string_view text) noexcept {
    if (text.size() > BlockSize) {
        return std::nullopt;
    }
    Block block;
    block.fill(' ');
    std::copy(text.begin(), text.end(), block.begin());
    return block;
}

}  // namespace jiami
