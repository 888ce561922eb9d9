// SPDX-License-Identifier: MIT
#include "commands/gbk.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "commands/errors.h"

namespace jiami {

namespace {

constexpr char32_t StandInBase = 0xDC00;  // stand-in for byte b (>= 0x80): U+DC00 + b
constexpr std::uint16_t NoCode = 0xFFFF;  // no GBK bytes; 0xFF never leads a GBK pair
constexpr char16_t NoChar = 0xFFFF;       // no character; U+FFFF is no GBK character

// Both directions of CP936 as glibc's iconv defines it, asked of iconv once per process: every
// single byte, every lead and trail pair and every BMP character. A pair counts only when its
// character encodes back to the same two bytes, so that decoding never loses a byte.
class GbkTables {
  public:
    GbkTables() : pairs_(128 * 256, NoChar), codes_(0x10000, NoCode) {
        single_.fill(NoChar);
        Converter decode("UTF-16LE", "CP936");
        Converter encode("CP936", "UTF-16LE");
        for (int c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000) {
                continue;
            }
            std::uint8_t in[2] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)};
            std::uint8_t out[4];
            std::size_t n = encode.Convert(in, 2, out, sizeof out);
            if (n == 1) {
                codes_[c] = out[0];
            } else if (n == 2 && out[0] >= 0x81) {
                codes_[c] = static_cast<std::uint16_t>(out[0] << 8 | out[1]);
            }
        }
        for (int b = 0; b < 0x100; ++b) {
            std::uint8_t in[1] = {static_cast<std::uint8_t>(b)};
            char16_t ch = decode.ConvertOne(in, 1);
            if (ch != NoChar && codes_[ch] == b) {
                single_[b] = ch;
            }
        }
        for (int lead = 0x81; lead < 0x100; ++lead) {
            for (int trail = 0; trail < 0x100; ++trail) {
                std::uint8_t in[2] = {static_cast<std::uint8_t>(lead),
                                      static_cast<std::uint8_t>(trail)};
                char16_t ch = decode.ConvertOne(in, 2);
                if (ch != NoChar && codes_[ch] == (lead << 8 | trail)) {
                    pairs_[(lead - 0x80) << 8 | trail] = ch;
                }
            }
        }
    }

    // The character of a single byte, or NoChar.
    char16_t Single(std::uint8_t b) const { return single_[b]; }
    // The character of a lead and trail byte, or NoChar.
    char16_t Pair(std::uint8_t lead, std::uint8_t trail) const {
        return lead < 0x80 ? NoChar : pairs_[(lead - 0x80) << 8 | trail];
    }
    // The GBK bytes of a BMP character: one byte (< 0x100), a pair (lead << 8 | trail) or NoCode.
    std::uint16_t Code(char16_t ch) const { return codes_[ch]; }

  private:
    class Converter {
      public:
        Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
            if (cd_ == reinterpret_cast<iconv_t>(-1)) {
                throw EncodingError(std::string("GBK conversion is not available: ") +
                                    SystemMessage(errno));
            }
        }
        ~Converter() { iconv_close(cd_); }
        Converter(const Converter&) = delete;
        Converter& operator=(const Converter&) = delete;

        // The number of bytes written when all of `in` converts, else 0.
        std::size_t Convert(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                            std::size_t room) {
            char* ip = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in));
            char* op = reinterpret_cast<char*>(out);
            std::size_t il = size;
            std::size_t ol = room;
            std::size_t r = iconv(cd_, &ip, &il, &op, &ol);
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
            return r == static_cast<std::size_t>(-1) || il != 0 ? 0 : room - ol;
        }

        // The one UTF-16 unit that `in` decodes to, or NoChar.
        char16_t ConvertOne(const std::uint8_t* in, std::size_t size) {
            std::uint8_t out[8];
            if (Convert(in, size, out, sizeof out) != 2) {
                return NoChar;
            }
            return static_cast<char16_t>(out[0] | out[1] << 8);
        }

      private:
        iconv_t cd_;
    };

    std::array<char16_t, 0x100> single_;
    std::vector<char16_t> pairs_;  // [lead - 0x80][trail]
    std::vector<std::uint16_t> codes_;
};

const GbkTables& Tables() {
    static const GbkTables tables;
    return tables;
}

// Walks GBK bytes, calling `character(ch)` for each decoded character and `standIn(byte)` for
// each byte that does not start a valid sequence.
template <typename OnChar, typename OnStandIn>
void DecodeGbk(std::string_view gbk, OnChar character, OnStandIn standIn) {
    const GbkTables& t = Tables();
    const auto* p = reinterpret_cast<const std::uint8_t*>(gbk.data());
    const std::size_t size = gbk.size();
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t b = p[i];
        if (b < 0x80) {
            character(static_cast<char16_t>(b));
            continue;
        }
        if (i + 1 < size) {
            char16_t ch = t.Pair(b, p[i + 1]);
            if (ch != NoChar) {
                character(ch);
                ++i;
                continue;
            }
        }
        char16_t ch = t.Single(b);
        if (ch != NoChar) {
            character(ch);
        } else {
            standIn(b);
        }
    }
}

// Writes the UTF-8 form of `c` at `out` and returns the end of it.
char* PutUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | c >> 6);
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | c >> 12);
        *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | c >> 18);
        *out++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c < 0xE000;
}

// Counts lines as the text area does: CR LF, a lone CR and a lone LF each end one.
class LineCounter {
  public:
    void See(char32_t c) {
        if (c == '\n' && !afterCr_) {
            ++line_;
        } else if (c == '\r') {
            ++line_;
        }
        afterCr_ = c == '\r';
    }
    int Line() const { return line_; }

  private:
    int line_ = 1;
    bool afterCr_ = false;
};

[[noreturn]] void ThrowUnencodable(char32_t c, int line) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::string message = "Line " + std::to_string(line) + ": the character ";
    if (IsSurrogate(c)) {
        message += code;  // a lone surrogate has no form of its own to show
    } else {
        message += "\"";
        AppendUtf8(message, c);
        message += "\" (" + std::string(code) + ")";
    }
    throw EncodingError(message + " cannot be encoded in GBK");
}

// Writes the GBK bytes of `c` at `out` (stand-ins become their bytes) and returns their end.
char* PutGbk(char* out, char32_t c, const GbkTables& tables, const LineCounter& lines) {
    if (c >= StandInBase + 0x80 && c <= StandInBase + 0xFF) {
        *out++ = static_cast<char>(c - StandInBase);
        return out;
    }
    std::uint16_t code = c < 0x10000 ? tables.Code(static_cast<char16_t>(c)) : NoCode;
    if (code == NoCode) {
        ThrowUnencodable(c, lines.Line());
    }
    if (code >= 0x100) {
        *out++ = static_cast<char>(code >> 8);
    }
    *out++ = static_cast<char>(code & 0xFF);
    return out;
}

// The code point of a well-formed UTF-8 sequence at the start of `s` and its length, or a
// length of 0 when the bytes there are not one.
std::pair<char32_t, std::size_t> NextUtf8(const std::uint8_t* s, std::size_t size) {
    std::uint8_t b = s[0];
    if (b < 0x80) {
        return {b, 1};
    }
    std::size_t length;
    char32_t c;
    char32_t least;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, least = 0x10000;
    } else {
        return {0, 0};
    }
    if (size < length) {
        return {0, 0};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80) {
            return {0, 0};
        }
        c = c << 6 | (s[k] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || IsSurrogate(c)) {
        return {0, 0};
    }
    return {c, length};
}

}  // namespace

// The conversions write into a buffer sized for the longest result and cut it to size.

std::u16string GbkToUtf16(std::string_view gbk) {
    std::u16string text(gbk.size(), u'\0');  // one unit per byte at most
    char16_t* out = text.data();
    DecodeGbk(
        gbk, [&](char16_t ch) { *out++ = ch; },
        [&](std::uint8_t b) { *out++ = static_cast<char16_t>(StandInBase + b); });
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

std::string Utf16ToGbk(std::u16string_view text) {
    const GbkTables& tables = Tables();
    std::string gbk(text.size() * 2, '\0');  // two bytes per unit at most
    char* out = gbk.data();
    LineCounter lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out = PutGbk(out, c, tables, lines);
        lines.See(c);
    }
    gbk.resize(static_cast<std::size_t>(out - gbk.data()));
    return gbk;
}

std::string GbkToUtf8(std::string_view gbk) {
    std::string utf8(gbk.size() * 3, '\0');  // three bytes per byte at most (0x80, the euro)
    char* out = utf8.data();
    DecodeGbk(
        gbk, [&](char16_t ch) { out = PutUtf8(out, ch); },
        [&](std::uint8_t b) { *out++ = static_cast<char>(b); });
    utf8.resize(static_cast<std::size_t>(out - utf8.data()));
    return utf8;
}

void AppendUtf8(std::string& out, char32_t c) {
    char buffer[4];
    out.append(buffer, PutUtf8(buffer, c));
}

std::string Utf8ToGbk(std::string_view utf8) {
    const GbkTables& tables = Tables();
    std::string gbk(utf8.size(), '\0');  // never longer than the UTF-8
    char* out = gbk.data();
    LineCounter lines;
    const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        auto [c, length] = NextUtf8(p + i, utf8.size() - i);
        if (length == 0) {
            *out++ = static_cast<char>(p[i]);  // not UTF-8: passed through as it stands
            ++i;
            continue;
        }
        out = PutGbk(out, c, tables, lines);
        lines.See(c);
        i += length;
    }
    gbk.resize(static_cast<std::size_t>(out - gbk.data()));
    return gbk;
}

}  // namespace jiami
