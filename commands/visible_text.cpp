// SPDX-License-Identifier: MIT
#include "commands/visible_text.h"

#include <cstdio>

namespace jiami {

namespace {

// Characters that change how the text around them is shown, or that show as nothing: the
// bidirectional marks, embeddings, overrides and isolates (U+202E turns "abc\u202egnp.exe" into
// what looks like "abcexe.png"), and the zero-width characters.
bool HiddenCharacter(char32_t c) {
    return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// The length of the UTF-8 character at `at` and its code point; 0 when the bytes there are not
// one (a stray continuation byte, a bad or truncated sequence, an overlong form, a surrogate).
std::size_t Utf8At(std::string_view text, std::size_t at, char32_t& c) {
    const auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t lowest = 0;
    if (byte < 0x80) {
        c = byte;
        return 1;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        length = 2, c = byte & 0x1F, lowest = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        length = 3, c = byte & 0x0F, lowest = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        length = 4, c = byte & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (next & 0x3F);
    }
    if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// The bytes at `at` that make one piece of the text, and whether the piece is shown as escapes:
// a control character (C0, DEL, or C1 written in UTF-8), a character of HiddenCharacter, or a
// byte that is not part of valid UTF-8.
struct Piece {
    std::size_t length;
    bool hidden;
};

Piece PieceAt(std::string_view text, std::size_t at) {
    char32_t c = 0;
    const std::size_t length = Utf8At(text, at, c);
    if (length == 0) {
        return {1, true};
    }
    return {length, c < 0x20 || (c >= 0x7F && c <= 0x9F) || HiddenCharacter(c)};
}

// The length of the hidden piece at `at`, 0 when the piece there is shown as it is.
std::size_t ControlAt(std::string_view text, std::size_t at) {
    const Piece piece = PieceAt(text, at);
    return piece.hidden ? piece.length : 0;
}

bool HasControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Piece piece = PieceAt(text, i);
        if (piece.hidden) {
            return true;
        }
        i += piece.length;
    }
    return false;
}

// The C escape of one byte, as a shell's $'...' reads it: \a \b \t \n \v \f \r for bytes 7 to 13,
// three octal digits for any other.
void AppendEscape(std::string& out, unsigned char byte) {
    constexpr std::string_view Letters = "abtnvfr";
    if (byte >= '\a' && byte <= '\r') {
        out += '\\';
        out += Letters[byte - '\a'];
        return;
    }
    char octal[5];
    std::snprintf(octal, sizeof octal, "\\%03o", byte);
    out += octal;
}

}  // namespace

std::string QuotedName(std::string_view name) {
    if (!HasControl(name)) {
        return std::string(name);
    }
    // Runs of plain characters in '...' (a quote in one as '\''), runs of control characters
    // in $'...', side by side: the shell reads them as one word.
    std::string quoted;
    std::size_t i = 0;
    while (i < name.size()) {
        if (ControlAt(name, i) != 0) {
            quoted += "$'";
            while (i < name.size()) {
                const std::size_t length = ControlAt(name, i);
                if (length == 0) {
                    break;
                }
                for (std::size_t k = 0; k < length; ++k) {
                    AppendEscape(quoted, static_cast<unsigned char>(name[i + k]));
                }
                i += length;
            }
            quoted += '\'';
        } else {
            quoted += '\'';
            while (i < name.size() && ControlAt(name, i) == 0) {
                const std::size_t length = PieceAt(name, i).length;
                if (name[i] == '\'') {
                    quoted += "'\\''";
                } else {
                    quoted.append(name.substr(i, length));
                }
                i += length;
            }
            quoted += '\'';
        }
    }
    return quoted;
}

std::string VisibleMessage(std::string_view message, std::string_view name) {
    std::string named;
    if (!name.empty() && HasControl(name)) {
        const std::string quoted = QuotedName(name);
        std::size_t from = 0;
        for (std::size_t at; (at = message.find(name, from)) != std::string_view::npos;
             from = at + name.size()) {
            named.append(message.substr(from, at - from));
            named += quoted;
        }
        named.append(message.substr(from));
    } else {
        named = message;
    }
    std::string visible;
    visible.reserve(named.size());
    for (std::size_t i = 0; i < named.size();) {
        const Piece piece = PieceAt(named, i);
        if (!piece.hidden) {
            visible.append(named, i, piece.length);
        } else {
            for (std::size_t k = 0; k < piece.length; ++k) {
                AppendEscape(visible, static_cast<unsigned char>(named[i + k]));
            }
        }
        i += piece.length;
    }
    return visible;
}

}  // namespace jiami
