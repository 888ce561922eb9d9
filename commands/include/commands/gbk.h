// SPDX-License-Identifier: MIT
// GBK (code page 936) at the boundary where text meets the screen, the keyboard or a terminal.
//
// Decoding never loses a byte: a byte that does not start a valid GBK sequence (and any
// sequence that would not encode back to the same bytes) becomes the stand-in character
// U+DC00 + byte (U+DC80 .. U+DCFF, as Python's "surrogateescape"), and encoding turns each
// stand-in back into its byte. So Encode(Decode(bytes)) == bytes for all bytes.
#pragma once

#include <string>
#include <string_view>

namespace jiami {

std::u16string GbkToUtf16(std::string_view gbk);

// Raises EncodingError naming the character (as U+XXXX and itself) and its 1-based line when
// GBK cannot represent it; nothing is returned then.
std::string Utf16ToGbk(std::u16string_view text);

// For terminals: valid GBK becomes UTF-8; every undecodable byte is passed through unchanged.
std::string GbkToUtf8(std::string_view gbk);

// For terminals: UTF-8 becomes GBK; bytes that are not valid UTF-8 pass through unchanged.
// Raises EncodingError like Utf16ToGbk.
std::string Utf8ToGbk(std::string_view utf8);

// Appends the UTF-8 form of the code point `c` (surrogates included, as stand-ins need).
void AppendUtf8(std::string& out, char32_t c);

}  // namespace jiami
