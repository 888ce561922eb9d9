// SPDX-License-Identifier: MIT
// A small JSON writer for the page's answers: objects and arrays with the commas put in, strings
// escaped. UTF-8 strings go out as they are (escapes for quotes and control characters only);
// UTF-16 strings as \u escapes, so that a stand-in for an undecodable byte (a lone surrogate)
// reaches the page's JSON.parse unchanged.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace jiami::web {

class Json {
  public:
    Json& Begin() { return Open('{'); }
    Json& End() { return Close('}'); }
    Json& BeginArray() { return Open('['); }
    Json& EndArray() { return Close(']'); }

    Json& Key(std::string_view key) {
        Separate();
        Quote(key);
        text_ += ':';
        afterKey_ = true;
        return *this;
    }
    Json& String(std::string_view value) {
        Separate();
        Quote(value);
        return *this;
    }
    Json& String16(std::u16string_view value) {
        Separate();
        text_ += '"';
        for (char16_t c : value) {
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
                text_ += static_cast<char>(c);
            } else {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                text_ += escape;
            }
        }
        text_ += '"';
        return *this;
    }
    Json& Int(long long value) { return Raw(std::to_string(value)); }
    Json& UInt(unsigned long long value) { return Raw(std::to_string(value)); }
    Json& Number(double value) {
        if (!std::isfinite(value)) {
            return Raw("null");
        }
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value);
        return Raw(text);
    }
    Json& Bool(bool value) { return Raw(value ? "true" : "false"); }
    // A value already written as JSON.
    Json& Raw(std::string_view json) {
        Separate();
        text_ += json;
        return *this;
    }

    const std::string& Text() const noexcept { return text_; }

  private:
    Json& Open(char bracket) {
        Separate();
        text_ += bracket;
        first_.push_back(true);
        return *this;
    }
    Json& Close(char bracket) {
        text_ += bracket;
        first_.pop_back();
        return *this;
    }
    // A comma before every value but the first of its object or array, and none after a key.
    void Separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!first_.empty()) {
            if (!first_.back()) {
                text_ += ',';
            }
            first_.back() = false;
        }
    }
    void Quote(std::string_view value) {
        text_ += '"';
        for (char c : value) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                text_ += '\\';
                text_ += c;
            } else if (u < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", u);
                text_ += escape;
            } else {
                text_ += c;
            }
        }
        text_ += '"';
    }

    std::string text_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

}  // namespace jiami::web
