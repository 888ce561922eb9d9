#include "commands/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "commands/errors.h"
#include "commands/files.h"
#include "commands/gbk.h"

namespace jiami {

namespace {

// A settings file is a few lines; anything this large is not one.
constexpr std::size_t SettingsFileLimit = 1 << 20;

std::string_view Trim(std::string_view s) {
    const char* space = " \t\r\f\v";
    std::size_t first = s.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads `count` hex digits at `s[i]`, or nothing when they are not all there.
std::optional<char32_t> HexAt(std::string_view s, std::size_t i, std::size_t count) {
    if (i + count > s.size()) {
        return std::nullopt;
    }
    char32_t v = 0;
    for (std::size_t k = 0; k < count; ++k) {
        int h = HexValue(s[i + k]);
        if (h < 0) {
            return std::nullopt;
        }
        v = v << 4 | static_cast<char32_t>(h);
    }
    return v;
}

// Key and group names: QSettings writes characters outside [A-Za-z0-9_.-] as %XX or %UXXXX,
// and the separators inside a key as backslashes.
std::string UnescapeKey(std::string_view key) {
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (c == '%') {
            if (i + 1 < key.size() && key[i + 1] == 'U') {
                if (auto v = HexAt(key, i + 2, 4)) {
                    AppendUtf8(out, *v);
                    i += 5;
                    continue;
                }
            } else if (auto v = HexAt(key, i + 1, 2)) {
                AppendUtf8(out, *v);
                i += 2;
                continue;
            }
        }
        out += c == '\\' ? '/' : c;
    }
    return out;
}

// A value as QSettings writes a string: parts in double quotes keep their spaces, and
// backslash escapes (\n, \", \\, \xHHHH, octal \0...) stand for characters.
std::string UnescapeValue(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '"') {
            continue;  // a quote opens or closes a quoted part
        }
        if (c != '\\' || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        char e = raw[++i];
        switch (e) {
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            case 'x': {
                char32_t v = 0;
                std::size_t digits = 0;
                while (i + 1 < raw.size() && HexValue(raw[i + 1]) >= 0 && digits < 8) {
                    v = v << 4 | static_cast<char32_t>(HexValue(raw[++i]));
                    ++digits;
                }
                if (v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) {
                    v = 0xFFFD;
                }
                AppendUtf8(out, v);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    char32_t v = static_cast<char32_t>(e - '0');
                    for (int k = 0;
                         k < 2 && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7';
                         ++k) {
                        v = v << 3 | static_cast<char32_t>(raw[++i] - '0');
                    }
                    AppendUtf8(out, v);
                } else {
                    out += e;  // \" \' \\ \? and anything else: the character itself
                }
        }
    }
    // QSettings doubles a leading @ of a string, and wraps raw bytes in @ByteArray(...).
    if (out.starts_with("@@")) {
        out.erase(0, 1);
    } else if (out.starts_with("@ByteArray(") && out.ends_with(")")) {
        out = out.substr(11, out.size() - 12);
    }
    return out;
}

// key ("group/name") -> raw value, the last line of a key winning.
std::map<std::string, std::string, std::less<>> ParseIni(std::string_view text) {
    std::map<std::string, std::string, std::less<>> values;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::string group;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            std::string_view name = line.substr(1, line.find(']') - 1);
            group = name == "General" ? std::string() : UnescapeKey(name);
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        std::string key = UnescapeKey(Trim(line.substr(0, eq)));
        std::string full = group.empty() ? key : group + "/" + key;
        values[full] = std::string(Trim(line.substr(eq + 1)));
    }
    return values;
}

[[noreturn]] void ThrowInvalid(const std::filesystem::path& file, std::string_view key,
                               std::string_view expected, std::string_view got) {
    throw SettingsError(file.string() + ": " + std::string(key) + ": expected " +
                            std::string(expected) + ", got \"" + std::string(got) + "\"",
                        file);
}

std::uint32_t ParseSeed(const std::string& value, const std::filesystem::path& file) {
    std::uint32_t seed = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, seed);
    bool digitsOnly = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    if (!digitsOnly || ec != std::errc() || ptr != end) {
        ThrowInvalid(file, "cipher/seed", "a whole number from 0 to 4294967295", value);
    }
    return seed;
}

std::array<int, 7> ParseRoundSchedule(const std::string& value, const std::filesystem::path& file) {
    if (value.size() != 7 || value.find_first_not_of("0123456789") != std::string::npos) {
        ThrowInvalid(file, "cipher/roundSchedule", "exactly seven digits 0-9", value);
    }
    std::array<int, 7> schedule{};
    for (std::size_t i = 0; i < 7; ++i) {
        schedule[i] = value[i] - '0';
    }
    return schedule;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    throw SettingsError("Cannot find the settings file: HOME is not set");
}

}  // namespace

std::filesystem::path DefaultSettingsPath() {
    std::filesystem::path config;
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the XDG rules say.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else {
        config = std::filesystem::path(HomeFolder()) / ".config";
    }
    return config / "jiami" / "jiami.conf";
}

Settings ReadSettings(const std::filesystem::path& file) {
    std::optional<std::string> text;
    try {
        text = ReadWholeFile(file, SettingsFileLimit);
    } catch (const IoError& e) {
        if (e.Errno() == ENOENT) {
            return Settings{};
        }
        throw;
    }
    if (!text) {
        throw SettingsError(file.string() + ": larger than 1 MiB, not a settings file", file);
    }
    return ParseSettings(*text, file);
}

Settings ParseSettings(std::string_view text, const std::filesystem::path& file) {
    Settings settings;
    const auto values = ParseIni(text);
    if (auto it = values.find("files/drive"); it != values.end()) {
        std::string drive = UnescapeValue(it->second);
        if (drive.find('\0') != std::string::npos) {
            ThrowInvalid(file, "files/drive", "a folder", drive.substr(0, drive.find('\0')));
        }
        settings.drive = drive;
    }
    if (auto it = values.find("cipher/seed"); it != values.end()) {
        settings.key.seed = ParseSeed(UnescapeValue(it->second), file);
    }
    if (auto it = values.find("cipher/roundSchedule"); it != values.end()) {
        settings.key.RoundSchedule = ParseRoundSchedule(UnescapeValue(it->second), file);
    }
    return settings;
}

std::filesystem::path DriveFolder(const Settings& settings) {
    if (!settings.drive.empty()) {
        return settings.drive;
    }
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) {
        throw IoError(ec.value(), ".");
    }
    return cwd;
}

}  // namespace jiami
