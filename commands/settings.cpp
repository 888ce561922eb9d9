// SPDX-License-Identifier: MIT
#include "commands/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "commands/errors.h"
#include "commands/gbk.h"
#include "commands/key_text.h"
#include "commands/signals.h"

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

// The code point of the well-formed UTF-8 at `s[i]`, moving `i` past it; nothing for an
// overlong form, a surrogate, anything past U+10FFFF or a broken sequence.
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b < 0x80) {
        ++i;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        length = 2, c = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, c = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, c = b & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (i + length > s.size()) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = c << 6 | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        return std::nullopt;
    }
    i += length;
    return c;
}

// QSettings' @ByteArray(...): each character stands for the byte of its Latin-1 code, so that
// names that are not UTF-8 fit in a UTF-8 file as \xHH escapes; a character beyond Latin-1
// becomes '?', as QSettings reads it.
std::string Latin1Bytes(std::string_view utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::optional<char32_t> c = DecodeUtf8(utf8, i);
        if (!c) {
            bytes += '?';
            ++i;
            continue;
        }
        bytes += *c <= 0xFF ? static_cast<char>(*c) : '?';
    }
    return bytes;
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
        out = Latin1Bytes(std::string_view(out).substr(11, out.size() - 12));
    }
    return out;
}

// The file's lines as the reader sees them, each with its number, and the errors that name
// the file and a line, never the line's text (it may hold anything, escape codes included).
class Lines {
  public:
    Lines(std::string_view text, const std::filesystem::path& file) : text_(text), file_(file) {
        if (text_.starts_with("\xEF\xBB\xBF")) {
            text_.remove_prefix(3);
        } else if (text_.starts_with("\xFF\xFE") || text_.starts_with("\xFE\xFF")) {
            Fail(1, "UTF-16 text; a settings file is UTF-8");
        }
    }

    // The next line without its line end, or nothing at the end of the file.
    std::optional<std::string_view> Next() {
        if (text_.empty()) {
            return std::nullopt;
        }
        ++number_;
        const std::size_t end = text_.find('\n');
        std::string_view line = text_.substr(0, end);
        text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
        if (line.ends_with('\r') && end != std::string_view::npos) {
            line.remove_suffix(1);
        }
        if (line.find('\0') != std::string_view::npos) {
            Fail(number_, "a NUL byte; a settings file is UTF-8 text");
        }
        if (line.find('\r') != std::string_view::npos) {
            Fail(number_, "a line ended by CR alone; lines end with LF or CR LF");
        }
        if (!IsUtf8(line)) {
            Fail(number_, "not UTF-8 text");
        }
        return line;
    }

    [[noreturn]] void Fail(std::string_view what) const { Fail(number_, what); }

  private:
    [[noreturn]] void Fail(std::size_t line, std::string_view what) const {
        throw SettingsError("line " + std::to_string(line) + ": " + std::string(what), file_,
                            FileInMessage::Prefix);
    }

    static bool IsUtf8(std::string_view s) {
        for (std::size_t i = 0; i < s.size();) {
            if (!DecodeUtf8(s, i)) {
                return false;
            }
        }
        return true;
    }

    std::string_view text_;
    const std::filesystem::path& file_;
    std::size_t number_ = 0;
};

// What a value must be, for the message about one that is not.
[[noreturn]] void FailValue(const Lines& lines, std::string_view key, std::string_view expected) {
    lines.Fail(std::string(key) + ": expected " + std::string(expected));
}

std::uint32_t ParseSeed(const std::string& value, const Lines& lines) {
    const std::optional<std::uint32_t> seed = ParseSeedText(value);
    if (!seed) {
        FailValue(lines, "cipher/seed", "a whole number from 0 to 4294967295");
    }
    return *seed;
}

std::array<int, ScheduleLength> ParseRoundSchedule(const std::string& value, const Lines& lines) {
    const std::optional<std::array<int, ScheduleLength>> schedule = ParseScheduleText(value);
    if (!schedule) {
        FailValue(lines, "cipher/roundSchedule", "exactly seven digits 0-9");
    }
    return *schedule;
}

std::filesystem::path ParseDrive(const std::string& value, const Lines& lines) {
    if (value.find('\0') != std::string::npos) {
        FailValue(lines, "files/drive", "a folder name without NUL characters");
    }
    return value;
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

// Whether `file`, which cannot be opened for want of a name, is missing only because a
// symbolic link on its way leads nowhere: the nearest part of the path that is there is a link.
bool BehindDanglingLink(const std::filesystem::path& file) {
    for (std::filesystem::path p = file; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        struct stat st;
        if (::lstat(p.c_str(), &st) == 0) {
            return S_ISLNK(st.st_mode) && ::stat(p.c_str(), &st) != 0;
        }
    }
    return false;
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

Settings ReadSettings(const std::filesystem::path& file, SettingsFile kind) {
    // Without blocking: a FIFO or a device here must be refused, not waited on.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // Only a file that is not there at all means every default.
        if (err == ENOENT && kind == SettingsFile::Default && !BehindDanglingLink(file)) {
            return Settings{};
        }
        throw IoError(err, file);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throw IoError(errno, file);
    }
    if (!S_ISREG(status.st_mode)) {
        throw SettingsError("not a regular file", file, FileInMessage::Prefix);
    }
    std::string text;
    char buffer[65536];
    while (text.size() <= SettingsFileLimit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw IoError(errno, file);
        }
        if (n == 0) {
            return ParseSettings(text, file);
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    throw SettingsError("larger than 1 MiB, not a settings file", file, FileInMessage::Prefix);
}

Settings ParseSettings(std::string_view text, const std::filesystem::path& file) {
    enum class Section { None, Files, Cipher };
    Settings settings;
    Lines lines(text, file);
    Section section = Section::None;
    while (const std::optional<std::string_view> next = lines.Next()) {
        const std::string_view line = Trim(*next);
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            if (line == "[files]") {
                section = Section::Files;
            } else if (line == "[cipher]") {
                section = Section::Cipher;
            } else {
                lines.Fail("not a known section; the sections are [files] and [cipher]");
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            lines.Fail("not a comment, a [section] or a key=value line");
        }
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string value = UnescapeValue(Trim(line.substr(eq + 1)));
        // A key given twice: the last one counts, as in QSettings; each must be valid.
        if (section == Section::Files && key == "drive") {
            settings.drive = ParseDrive(value, lines);
        } else if (section == Section::Cipher && key == "seed") {
            settings.key.seed = ParseSeed(value, lines);
        } else if (section == Section::Cipher && key == "roundSchedule") {
            settings.key.RoundSchedule = ParseRoundSchedule(value, lines);
        } else if (section == Section::Files) {
            lines.Fail("not a known key of [files]; its key is drive");
        } else if (section == Section::Cipher) {
            lines.Fail("not a known key of [cipher]; its keys are seed and roundSchedule");
        } else {
            lines.Fail("a key before any section; the sections are [files] and [cipher]");
        }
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

namespace {

[[noreturn]] void RefuseExisting(const std::filesystem::path& file) {
    throw Error("exists already; only a new settings file is written", file, FileInMessage::Prefix);
}

}  // namespace

std::string SettingsText(const CipherKey& key, std::string_view comment) {
    std::string schedule;
    for (const int rounds : key.RoundSchedule) {
        schedule += static_cast<char>('0' + rounds);
    }
    return "; " + std::string(comment) + "\n[cipher]\nseed=" + std::to_string(key.seed) +
           "\nroundSchedule=" + schedule + "\n";
}

void WriteNewSettings(const std::filesystem::path& file, const CipherKey& key,
                      std::string_view comment) {
    const std::string text = SettingsText(key, comment);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {
            RefuseExisting(file);
        }
        throw IoError(errno, file);
    }
    RemovedOnSignal removal;
    removal.Hold(file);
    int failed = 0;
    std::size_t written = 0;
    while (written < text.size() && failed == 0) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failed = n < 0 ? errno : ENOSPC;
        } else {
            written += static_cast<std::size_t>(n);
        }
    }
    if (failed == 0 && ::fsync(fd) != 0) {
        failed = errno;
    }
    if (::close(fd) != 0 && failed == 0) {
        failed = errno;
    }
    if (failed != 0) {
        ::unlink(file.c_str());
        throw IoError(failed, file);
    }
    removal.Release();
}

void CheckNewSettingsPlace(const std::filesystem::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0) {
        RefuseExisting(file);
    }
    if (errno != ENOENT) {
        throw IoError(errno, file);
    }
    const std::filesystem::path folder =
        file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    if (::stat(folder.c_str(), &st) != 0) {
        throw IoError(errno, file);
    }
    if (!S_ISDIR(st.st_mode)) {
        throw IoError(ENOTDIR, file);
    }
    // As the process's own user would be let in: write to make the name, search to reach it.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        throw IoError(errno, file);
    }
}

}  // namespace jiami
