// SPDX-License-Identifier: MIT
// Any text as the settings file: a Settings whose key is a valid one, or SettingsError naming
// the file and a line of it in plain ASCII words, never the text given; never another
// exception, never a crash. A comment line put in front changes nothing but the line named.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/errors.h"
#include "commands/settings.h"
#include "fuzz_support.h"

namespace {

const std::filesystem::path File = "/home/user/.config/jiami/jiami.conf";

// The settings, or the line that the error names.
struct Outcome {
    std::optional<jiami::Settings> settings;
    std::size_t line = 0;
};

Outcome Parse(std::string_view text) {
    try {
        const jiami::Settings settings = jiami::ParseSettings(text, File);
        for (int rounds : settings.key.RoundSchedule) {
            FUZZ_CHECK(rounds >= 0 && rounds <= 9);
        }
        FUZZ_CHECK(settings.drive.string().find('\0') == std::string::npos);
        return {settings, 0};
    } catch (const jiami::SettingsError& e) {
        FUZZ_CHECK(e.Path() == File);
        const std::string_view what = e.what();
        const std::string prefix = File.string() + ": line ";
        FUZZ_CHECK(what.starts_with(prefix));
        const std::string_view rest = what.substr(prefix.size());
        const std::size_t digits = rest.find_first_not_of("0123456789");
        FUZZ_CHECK(digits != 0 && digits != std::string_view::npos && rest[digits] == ':');
        // Fixed words only: no byte of the text given can reach the message.
        for (const char c : rest) {
            FUZZ_CHECK(c >= 0x20 && c < 0x7F);
        }
        const std::size_t line = std::stoul(std::string(rest.substr(0, digits)));
        std::size_t lines = 1;
        for (const char c : text) {
            lines += c == '\n';
        }
        FUZZ_CHECK(line >= 1 && line <= lines);
        return {std::nullopt, line};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Outcome outcome = Parse(text);
    // A byte-order mark counts only at the very start, so the comment goes before other texts.
    if (!text.starts_with("\xEF\xBB\xBF") && !text.starts_with("\xFF\xFE") &&
        !text.starts_with("\xFE\xFF")) {
        const Outcome commented = Parse("; a comment\n" + std::string(text));
        FUZZ_CHECK(commented.settings.has_value() == outcome.settings.has_value());
        if (outcome.settings) {
            FUZZ_CHECK(commented.settings->drive == outcome.settings->drive);
            FUZZ_CHECK(commented.settings->key.seed == outcome.settings->key.seed);
            FUZZ_CHECK(commented.settings->key.RoundSchedule ==
                       outcome.settings->key.RoundSchedule);
        } else {
            FUZZ_CHECK(commented.line == outcome.line + 1);
        }
    }
    return 0;
}
