// SPDX-License-Identifier: MIT
#include "cli/locale_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "commands/errors.h"
#include "commands/gbk.h"

namespace jiami {

namespace {

enum class Charset { Utf8, Gbk, Other };

// The locale's character set by its name, written in any case, with or without '-' and '_'.
Charset LocaleCharset(std::string& name) {
    name = ::nl_langinfo(CODESET);
    std::string key;
    for (const char c : name) {
        if (c != '-' && c != '_') {
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    // The C locale's ASCII: UTF-8 is its superset, and what terminals speak.
    if (key == "UTF8" || key == "ANSIX3.41968" || key == "ASCII" || key == "USASCII") {
        return Charset::Utf8;
    }
    // GB2312 (EUC-CN) is a subset of GBK, byte for byte.
    if (key == "GBK" || key == "CP936" || key == "GB2312" || key == "EUCCN") {
        return Charset::Gbk;
    }
    return Charset::Other;
}

class Converter {
  public:
    Converter(const std::string& to, const std::string& from)
        : cd_(::iconv_open(to.c_str(), from.c_str())) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw EncodingError("the locale's character set " + from + " cannot be converted to " +
                                to);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { ::iconv_close(cd_); }

    // Converts all of `in`; at a sequence it cannot convert, `onFault` returns what stands in
    // for it, or raises. The sequence is skipped: one byte, and for UTF-8 input the
    // continuation bytes after it.
    template <typename Fault>
    std::string Convert(std::string_view in, bool utf8, Fault onFault) {
        std::string out;
        char buffer[256];
        char* from = const_cast<char*>(in.data());
        std::size_t left = in.size();
        while (left > 0) {
            char* to = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t done = ::iconv(cd_, &from, &left, &to, &room);
            out.append(buffer, static_cast<std::size_t>(to - buffer));
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
                out += onFault();
                do {
                    ++from;
                    --left;
                } while (utf8 && left > 0 && (static_cast<unsigned char>(*from) & 0xC0) == 0x80);
            }
        }
        return out;
    }

  private:
    iconv_t cd_;
};

}  // namespace

std::string CommandLineToGbk(std::string_view text) {
    std::string charset;
    switch (LocaleCharset(charset)) {
        case Charset::Utf8:
            return Utf8ToGbk(text);
        case Charset::Gbk:
            return std::string(text);
        case Charset::Other:
            break;
    }
    Converter toUtf8("UTF-8", charset);
    return Utf8ToGbk(toUtf8.Convert(text, false, [&]() -> std::string {
        throw EncodingError("the text is not valid " + charset + ", the locale's character set");
    }));
}

std::string GbkToTerminal(std::string_view gbk) {
    std::string charset;
    switch (LocaleCharset(charset)) {
        case Charset::Utf8:
            return GbkToUtf8(gbk);
        case Charset::Gbk:
            return std::string(gbk);
        case Charset::Other:
            break;
    }
    Converter fromUtf8(charset, "UTF-8");
    return fromUtf8.Convert(GbkToUtf8(gbk), true, [] { return std::string("?"); });
}

void WriteTerminalText(Writer& out, std::string_view gbk) {
    out.Write(GbkToTerminal(gbk));
}

}  // namespace jiami
