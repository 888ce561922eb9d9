// SPDX-License-Identifier: MIT
// Small pieces of the reports' text: a byte in hex, padded columns, a list in JSON.
#pragma once

#include <cstddef>
#include <string>

namespace jiami {

// The low byte of `value` as two lower-case hex digits.
inline std::string Hex2(int value) {
    static constexpr char Digits[] = "0123456789abcdef";
    return {Digits[(value >> 4) & 0xF], Digits[value & 0xF]};
}

// `text` with spaces before it up to `width` characters; a longer text stays whole.
inline std::string PadLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// `text` with spaces after it up to `width` characters; a longer text stays whole.
inline std::string PadRight(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The whole numbers as a JSON array: "[1, 2, 3]".
template <typename List>
std::string JsonList(const List& values) {
    std::string text = "[";
    bool first = true;
    for (const auto& v : values) {
        text += (first ? "" : ", ") + std::to_string(v);
        first = false;
    }
    return text + "]";
}

}  // namespace jiami
