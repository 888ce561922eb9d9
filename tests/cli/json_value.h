// SPDX-License-Identifier: MIT
// A small strict JSON reader for checking what jiami-cli writes for programs: objects, arrays,
// strings without escapes beyond \" and \\, numbers, true, false and null. Anything else, or
// anything after the one value but white space, fails.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jiami::test {

// Parses JSON text into a tree of Json values by recursive descent and lets tests read that tree
// by key or index. The parsing methods share one position in the text and move it past what they
// accept. A false from any of them ends the whole parse, so a half-filled tree is not handed out.
// In a Json only the field that matches its kind is filled. Looking up an absent key gives a null
// value, while an index past the end throws.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    // All absent keys share one static null value, so lookups can be chained and nothing is
    // inserted. A value that is no object has an empty map and answers the same way.
    const Json& operator[](const std::string& key) const {
        static const Json missing;
        const auto it = object.find(key);
        return it == object.end() ? missing : it->second;
    }
    const Json& operator[](std::size_t i) const { return array.at(i); }
    // Tells an absent member from one that is present and null, which operator[] does not.
    bool Has(const std::string& key) const { return object.count(key) != 0; }
};

class JsonReader {
  public:
    // In "{} x" the value ends at 2 and the space moves the position to 3, short of the size 4, so
    // the text is refused.
    static std::optional<Json> Parse(std::string_view text) {
        JsonReader reader(text);
        Json value;
        if (!reader.Value(value)) {
            return std::nullopt;
        }
        reader.Space();
        return reader.at_ == text.size() ? std::optional<Json>(std::move(value)) : std::nullopt;
    }

  private:
    explicit JsonReader(std::string_view text) : text_(text) {}

    void Space() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
            ++at_;
        }
    }
    // White space is skipped even when c does not follow.
    bool Take(char c) {
        Space();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Needs at_ within the text, since substr throws beyond it. No word boundary is checked:
    // "truex" passes here and fails at whatever must follow.
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) == word) {
            at_ += word.size();
            return true;
        }
        return false;
    }
    // Appends to out, so callers pass an empty string. The loop also ends when the text does, and
    // the final Take then fails for want of a closing quote.
    bool String(std::string& out) {
        if (!Take('"')) {
            return false;
        }
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c == '\\') {
                if (at_ == text_.size() || (text_[at_] != '"' && text_[at_] != '\\')) {
                    return false;
                }
                c = text_[at_++];
            } else if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            out += c;
        }
        return Take('"');
    }
    // Expects a fresh v, because null leaves its kind untouched and containers add to what is
    // there.
    bool Value(Json& v) {
        Space();
        if (at_ == text_.size()) {
            return false;
        }
        const char c = text_[at_];
        if (c == '{') {
            v.kind = Json::Kind::Object;
            ++at_;
            // The empty object is settled here, so the loop can demand a member after each comma
            // and {"a":1,} fails.
            if (Take('}')) {
                return true;
            }
            do {
                std::string key;
                Json member;
                // The order of these tests is the grammar. A repeated key is refused, as the map
                // could keep only one of its values.
                if (!String(key) || !Take(':') || !Value(member) || v.object.count(key)) {
                    return false;
                }
                v.object.emplace(std::move(key), std::move(member));
            } while (Take(','));
            return Take('}');
        }
        if (c == '[') {
            v.kind = Json::Kind::Array;
            ++at_;
            if (Take(']')) {
                return true;
            }
            do {
                Json element;
                if (!Value(element)) {
                    return false;
                }
                v.array.push_back(std::move(element));
            } while (Take(','));
            return Take(']');
        }
        if (c == '"') {
            v.kind = Json::Kind::String;
            return String(v.string);
        }
        if (Word("true") || Word("false")) {
            v.kind = Json::Kind::Bool;
            // Both words end in e, so the letter before it decides: u in true, s in false.
            v.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
            return true;
        }
        if (Word("null")) {
            return true;
        }
        // -?digits[.digits][e[+-]digits], as JSON has it.
        const std::size_t start = at_;
        if (text_[at_] == '-') {
            ++at_;
        }
        auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
                ++at_;
            }
            return at_ > from;
        };
        if (!digits()) {
            return false;
        }
        // The comma operator steps over the point before asking for digits, so "1." fails.
        if (at_ < text_.size() && text_[at_] == '.' && (++at_, !digits())) {
            return false;
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
                ++at_;
            }
            if (!digits()) {
                return false;
            }
        }
        v.kind = Json::Kind::Number;
        // strtod needs a terminating null, which a string_view does not promise, hence the copy.
        v.number = std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr);
        return true;
    }

    // Not owned: the caller's text must last until Parse returns. The resulting tree holds copies.
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace jiami::test
