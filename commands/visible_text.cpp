// SPDX-License-Identifier: MIT
#include "commands/visible_text.h"

#include <cstdio>

namespace jiami {

namespace {

// The length of the control character at `at` (0 when there is none there): C0 and DEL are one
// byte; C1, U+0080 to U+009F, is the two bytes C2 80 to C2 9F in UTF-8.
std::size_t ControlAt(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
        return 1;
    }
    if (byte == 0xC2 && at + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[at + 1]);
        if (next >= 0x80 && next <= 0x9F) {
            return 2;
        }
    }
    return 0;
}

bool HasControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ControlAt(text, i) != 0) {
            return true;
        }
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
                if (name[i] == '\'') {
                    quoted += "'\\''";
                } else {
                    quoted += name[i];
                }
                ++i;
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
        const std::size_t length = ControlAt(named, i);
        if (length == 0) {
            visible += named[i++];
            continue;
        }
        for (std::size_t k = 0; k < length; ++k) {
            AppendEscape(visible, static_cast<unsigned char>(named[i + k]));
        }
        i += length;
    }
    return visible;
}

}  // namespace jiami
