// SPDX-License-Identifier: MIT
#include "commands/settings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "commands/errors.h"
#include "support/test_files.h"

namespace jiami::test {
namespace {

using namespace std::string_literals;

// A value-initialised key, so the tests take the default seed and round schedule from the type
// itself. Rows of the value table that set only a drive write the seed as a plain 0, so they also
// pin the default seed to 0.
const CipherKey BuiltIn{};

// Sets or unsets an environment variable for one test and restores it.
class ScopedEnv {
  public:
    // Reads the old value before changing it, since the destructor can restore only what was saved
    // here. A null value unsets the variable, which differs from setting it to an empty string;
    // the default path test needs both.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string because the pointer from getenv may stop being valid once
            // setenv or unsetenv changes the environment.
            old_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An empty optional means the variable did not exist, so it is unset again rather than left as
    // an empty string. Being a destructor, it also runs when a failed ASSERT or an exception
    // leaves the scope early.
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

  private:
    // Kept as a pointer, not copied, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Settings, AMissingFileOrAnEmptyOneMeansTheBuiltInDefaults) {
    TempFolder folder;
    // In the first case the folder jiami does not exist either, so a missing parent counts as a
    // missing file. In the third, a comment and an empty section parse without setting anything.
    for (const Settings& s :
         {ReadSettings(folder / "jiami" / "jiami.conf"), ParseSettings("", "empty.conf"),
          ParseSettings("; nothing here\n[files]\n", "c.conf")}) {
        EXPECT_TRUE(s.drive.empty());
        EXPECT_EQ(s.key.seed, BuiltIn.seed);
        EXPECT_EQ(s.key.RoundSchedule, BuiltIn.RoundSchedule);
    }
}

TEST(Settings, ReadsValuesAsQSettingsWritesThem) {
    const struct {
        const char* name;
        // C++ escaping comes on top of the file's own. In the escapes row the file holds a doubled
        // backslash, \" and \x4e2d, which become one backslash, a quote and one Chinese character.
        // Inside @ByteArray an escape stands for a byte: \xce gives that raw byte, while \x4e2d
        // does not fit in one and becomes a question mark.
        std::string text;
        std::string drive;
        std::uint32_t seed;
        // One entry per digit, from left to right: 2718281 becomes {2, 7, 1, 8, 2, 8, 1}.
        std::array<int, 7> schedule;
    } cases[] = {
        {"all three",
         "[cipher]\nroundSchedule=2718281\nseed=42\n\n[files]\ndrive=/home/u/jiami\n",
         "/home/u/jiami",
         42,
         {2, 7, 1, 8, 2, 8, 1}},
        {"largest seed", "[cipher]\nseed=4294967295\n", "", 4294967295u, BuiltIn.RoundSchedule},
        {"leading zeros",
         "[cipher]\nseed=007\nroundSchedule=0000000\n",
         "",
         7,
         {0, 0, 0, 0, 0, 0, 0}},
        {"spaces, comments, CR LF and a BOM",
         "\xEF\xBB\xBF; jiami\r\n# settings\r\n [cipher] \r\n  seed =  9  \r\n", "", 9,
         BuiltIn.RoundSchedule},
        {"quoted: spaces at the ends and separators kept", "[files]\ndrive=\"  /a b;c,d=e  \"\n",
         "  /a b;c,d=e  ", 0, BuiltIn.RoundSchedule},
        {"escapes", "[files]\ndrive=\"C:\\\\x \\\"y\\\" \\x4e2d\\x6587\"\n", "C:\\x \"y\" 中文", 0,
         BuiltIn.RoundSchedule},
        {"UTF-8 as it stands", "[files]\ndrive=/home/u/文件\n", "/home/u/文件", 0,
         BuiltIn.RoundSchedule},
        {"a byte array: a name that is not UTF-8, as QSettings writes it",
         "[files]\ndrive=@ByteArray(/tmp/\\xce\\xc4 \\\"q\\\" \\x4e2d)\n", "/tmp/\xce\xc4 \"q\" ?",
         0, BuiltIn.RoundSchedule},
        {"a doubled @", "[files]\ndrive=@@home\n", "@home", 0, BuiltIn.RoundSchedule},
        {"a quoted number", "[cipher]\nseed=\"12\"\n", "", 12, BuiltIn.RoundSchedule},
        {"the last of a key wins", "[cipher]\nseed=1\nseed=2\n", "", 2, BuiltIn.RoundSchedule},
        {"a section given twice", "[cipher]\nseed=1\n[files]\ndrive=/d\n[cipher]\nseed=4\n", "/d",
         4, BuiltIn.RoundSchedule},
        {"an empty drive is the working directory", "[files]\ndrive=\n", "", 0,
         BuiltIn.RoundSchedule},
        {"no line end on the last line", "[cipher]\nseed=6", "", 6, BuiltIn.RoundSchedule},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = ParseSettings(c.text, "jiami.conf");
        EXPECT_EQ(s.drive.string(), c.drive);
        EXPECT_EQ(s.key.seed, c.seed);
        EXPECT_EQ(s.key.RoundSchedule, c.schedule);
    }
}

// The message names the file and the line, and for a value the key and what is expected; it
// never repeats the text given, which may hold anything, escape codes for the terminal included.
void ExpectRefused(std::string_view text, const std::string& message, std::string_view given) {
    // Only a label for the message and for Path(): the text is handed over directly and no such
    // file has to exist.
    const std::filesystem::path file = "/home/u/.config/jiami/jiami.conf";
    try {
        // Only SettingsError is caught below, so an exception of another type escapes and fails
        // the test as well.
        ParseSettings(text, file);
        ADD_FAILURE() << "accepted";
    } catch (const SettingsError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what, file.string() + ": " + message);
        EXPECT_EQ(e.Path(), file);
        // Searching for an empty string succeeds at position 0, so without this guard a row with
        // nothing to look for would fail.
        if (!given.empty()) {
            EXPECT_EQ(what.find(given), std::string::npos) << what;
        }
        for (const char c : what) {
            // The cast matters where char is signed: a UTF-8 byte from 0x80 up would be negative
            // and wrongly count as a control character. The seed row with ESC (0x1b) and BEL
            // (0x07) would fail here if its value were echoed.
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << what;
        }
    }
}

// The seed must consist of digits alone, so signs, a fraction and an empty value are refused.
// 4294967296 is one more than 32 bits can hold. Spaces around a bare value are dropped, as the row
// with seed =  9 shows, but quotes keep them, so " 1" is refused.
TEST(Settings, AnInvalidValueNamesTheLineTheKeyAndWhatIsExpectedNotTheValue) {
    const std::string seed = ": cipher/seed: expected a whole number from 0 to 4294967295";
    const std::string schedule = ": cipher/roundSchedule: expected exactly seven digits 0-9";
    const struct {
        std::string text;
        std::string message;
        // It must not occur in the expected message either, or the check would fail on a correct
        // one: 4294967296 works because the limit quoted there ends in 5.
        std::string given;  // must not appear in the message
    } cases[] = {
        {"[cipher]\nseed=abc", "line 2" + seed, "abc"},
        {"[cipher]\nseed=-1", "line 2" + seed, "-1"},
        {"[cipher]\nseed=+1", "line 2" + seed, "+1"},
        {"[cipher]\nseed=4294967296", "line 2" + seed, "4294967296"},
        {"[cipher]\nseed=1.5", "line 2" + seed, "1.5"},
        {"[cipher]\nseed=", "line 2" + seed, ""},
        {"[cipher]\nseed=\" 1\"", "line 2" + seed, ""},
        {"[cipher]\n\nseed=5\x1b]0;owned\x07", "line 3" + seed, "owned"},
        {"[cipher]\nseed=5\nseed=x5", "line 3" + seed, "x5"},  // each one must be valid
        {"[cipher]\nroundSchedule=314159", "line 2" + schedule, "314159"},
        {"[cipher]\nroundSchedule=31415926", "line 2" + schedule, "3141592"},
        {"[cipher]\nroundSchedule=31a5926", "line 2" + schedule, "31a5926"},
        {"[cipher]\nroundSchedule=3 14159", "line 2" + schedule, "3 14159"},
        {"[files]\ndrive=@ByteArray(/a\\0b)",
         "line 2: files/drive: expected a folder name without NUL characters", "/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectRefused(c.text, c.message, c.given);
    }
}

// A typo must never fall back to the built-in key: every line that is not a comment, a blank,
// a known section or a known key of it is an error; and only UTF-8 text is read.
TEST(Settings, AnyOtherLineIsAnErrorNamingItsNumber) {
    const std::string sections = "the sections are [files] and [cipher]";
    const std::string unknownSection = "not a known section; " + sections;
    const std::string cipherKey =
        "not a known key of [cipher]; its keys are seed and roundSchedule";
    const struct {
        const char* name;
        // Rows with a NUL inside need the s suffix; built from a plain literal, the string would
        // end at the first NUL and the case would test something else.
        std::string text;
        std::string message;
    } cases[] = {
        {"section in capitals", "[Cipher]\nseed=5\n", "line 1: " + unknownSection},
        {"spaces inside the brackets", "; key\n[ cipher ]\nseed=5\n", "line 2: " + unknownSection},
        {"General, which QSettings writes only for keys without a section",
         "[General]\ncipher\\seed=3\n", "line 1: " + unknownSection},
        {"an unclosed section", "[cipher\nseed=5\n", "line 1: " + unknownSection},
        {"a key in capitals", "[cipher]\nSeed=5\n", "line 2: " + cipherKey},
        {"a key escaped as QSettings could read it", "[cipher]\n%73eed=5\n",
         "line 2: " + cipherKey},
        {"a key of the other section", "[files]\nseed=5\n",
         "line 2: not a known key of [files]; its key is drive"},
        {"a key before any section", "seed=5\n", "line 1: a key before any section; " + sections},
        {"a line without =", "[cipher]\nseed\n",
         "line 2: not a comment, a [section] or a key=value line"},
        {"a NUL at the start of a line", "[cipher]\n\0seed=5\n"s,
         "line 2: a NUL byte; a settings file is UTF-8 text"},
        {"CR-only line ends", "[cipher]\rseed=5\r",
         "line 1: a line ended by CR alone; lines end with LF or CR LF"},
        {"a CR at the end of the file", "[cipher]\r\nseed=5\r",
         "line 2: a line ended by CR alone; lines end with LF or CR LF"},
        {"UTF-16 with a BOM", "\xFF\xFE[\0c\0"s, "line 1: UTF-16 text; a settings file is UTF-8"},
        {"UTF-16 big-endian with a BOM", "\xFE\xFF\0["s,
         "line 1: UTF-16 text; a settings file is UTF-8"},
        {"UTF-16 without a BOM", "[\0c\0i\0"s, "line 1: a NUL byte; a settings file is UTF-8 text"},
        {"GBK", "[files]\ndrive=/home/\xCE\xC4\xBC\xFE\n", "line 2: not UTF-8 text"},
        {"an overlong UTF-8 form", "; \xC0\xAF\n", "line 1: not UTF-8 text"},
        {"a UTF-8 surrogate", "[files]\n\ndrive=/\xED\xA0\x80\n", "line 3: not UTF-8 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is passed as the given text, because these messages may rightly share words with
        // the input, such as [cipher].
        ExpectRefused(c.text, c.message, "");
    }
}

TEST(Settings, ReadSettingsReadsOnlyARegularFile) {
    TempFolder folder;
    WriteFile(folder / "jiami.conf", "[files]\ndrive=/srv/d\n[cipher]\nseed=77\n");
    std::filesystem::create_symlink(folder / "jiami.conf", folder / "link.conf");
    for (const char* name : {"jiami.conf", "link.conf"}) {
        // The two kinds differ only when the file is missing; for one that exists, directly or
        // through a link, they must give the same settings.
        for (const SettingsFile kind : {SettingsFile::Default, SettingsFile::Named}) {
            const Settings s = ReadSettings(folder / name, kind);
            EXPECT_EQ(s.drive, "/srv/d");
            EXPECT_EQ(s.key.seed, 77u);
        }
    }
    EXPECT_EQ(DriveFolder(ReadSettings(folder / "jiami.conf")), "/srv/d");

    // Missing: the default file means every default; a file the user named must exist.
    const Settings none = ReadSettings(folder / "none.conf");
    EXPECT_TRUE(none.drive.empty());
    EXPECT_EQ(none.key.seed, BuiltIn.seed);
    try {
        ReadSettings(folder / "none.conf", SettingsFile::Named);
        ADD_FAILURE() << "a missing named file accepted";
    } catch (const IoError& e) {
        // The failure arrives as an IoError carrying errno, not as a SettingsError, which stands
        // for a file that was found but refused.
        EXPECT_EQ(e.Errno(), ENOENT);
        EXPECT_EQ(e.Path(), folder / "none.conf");
    }
    // A link that leads nowhere, at the file or at its folder, is not a missing file: the
    // user put the settings there, and the built-in key in their place would go unnoticed.
    std::filesystem::create_symlink(folder / "moved.conf", folder / "dangling.conf");
    // Here the link takes the place of the folder. Opening a file through either link gives
    // ENOENT, just as for a missing file, so the error number alone cannot tell the two apart;
    // ReadSettings must notice the link itself.
    std::filesystem::create_symlink(folder / "moved", folder / "config");
    for (const std::filesystem::path& file :
         {folder / "dangling.conf", folder / "config" / "jiami.conf"}) {
        SCOPED_TRACE(file.string());
        try {
            ReadSettings(file);
            ADD_FAILURE() << "a dangling link taken for a missing file";
        } catch (const IoError& e) {
            EXPECT_EQ(e.Errno(), ENOENT);
            EXPECT_EQ(e.Path(), file);
        }
    }

    // A folder, a FIFO (with no writer: waiting on it would never end) and a file too large.
    ASSERT_EQ(::mkfifo((folder / "fifo.conf").c_str(), 0600), 0);
    // 2 + 1048576 + 1 bytes, three over 1 MiB. The content is a valid comment line, so nothing but
    // the size can cause the refusal.
    WriteFile(folder / "large.conf", "; " + std::string(1 << 20, 'x') + "\n");
    const struct {
        std::filesystem::path file;
        std::string message;
    } refused[] = {
        {folder.Path(), "not a regular file"},
        {folder / "fifo.conf", "not a regular file"},
        {folder / "large.conf", "larger than 1 MiB, not a settings file"},
    };
    for (const auto& r : refused) {
        // Being the default file excuses only its absence, so an unusable one is refused for both
        // kinds.
        for (const SettingsFile kind : {SettingsFile::Default, SettingsFile::Named}) {
            SCOPED_TRACE(r.file.string());
            try {
                ReadSettings(r.file, kind);
                ADD_FAILURE() << "accepted";
            } catch (const SettingsError& e) {
                // No line number follows the path, since the file is refused as a whole and not
                // for one of its lines.
                EXPECT_EQ(std::string(e.what()), r.file.string() + ": " + r.message);
            }
        }
    }
}

TEST(Settings, TheDriveFolderDefaultsToTheWorkingDirectory) {
    // Parsing leaves an unset drive empty; DriveFolder is what turns it into the current folder.
    EXPECT_EQ(DriveFolder(Settings{}), std::filesystem::current_path());
}

TEST(Settings, DefaultPathFollowsXdgConfigHomeThenHome) {
    const struct {
        // Null means unset. An unset, empty or relative value falls back to .config under HOME;
        // only an absolute path is used as it stands.
        const char* xdg;
        const char* home;
        const char* path;
    } cases[] = {
        {"/x/config", "/home/u", "/x/config/jiami/jiami.conf"},
        {nullptr, "/home/u", "/home/u/.config/jiami/jiami.conf"},
        {"", "/home/u", "/home/u/.config/jiami/jiami.conf"},
        {"relative/config", "/home/u", "/home/u/.config/jiami/jiami.conf"},  // not absolute
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Both variables are restored at the end of each round, so no row sees the values of the
        // one before. The environment belongs to the whole process, so this must not run beside
        // threads that read it.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(DefaultSettingsPath(), c.path);
    }
}

// A new settings file of a key: read back by the strict reader as that key, mode 0600, and
// never written over a file or through a link; the place is checked by the same rules before.
TEST(Settings, ANewSettingsFileIsWrittenOnlyWhereNoneIs) {
    TempFolder folder;
    const CipherKey key{4242, {2, 7, 1, 8, 2, 8, 1}};
    const std::filesystem::path made = folder / "new.conf";
    CheckNewSettingsPlace(made);
    WriteNewSettings(made, key, "found");
    const Settings read = ReadSettings(made, SettingsFile::Named);
    EXPECT_EQ(read.key.seed, key.seed);
    EXPECT_EQ(read.key.RoundSchedule, key.RoundSchedule);
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    WriteFile(folder / "existing.conf", "keep");
    WriteFile(folder / "file", "x");
    std::filesystem::create_symlink("target.conf", folder / "link.conf");
    const struct {
        const char* name;
        std::string shown;
    } refused[] = {
        {"new.conf", "exists already"},         {"existing.conf", "exists already"},
        {"link.conf", "exists already"},  // never through a link, even one that leads nowhere
        {"missing/new.conf", "File not found"}, {"file/new.conf", "Invalid filename"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        for (int check = 0; check < 2; ++check) {
            try {
                if (check == 0) {
                    CheckNewSettingsPlace(folder / r.name);
                } else {
                    WriteNewSettings(folder / r.name, key, "found");
                }
                ADD_FAILURE() << "not refused";
            } catch (const Error& e) {
                EXPECT_EQ(e.Path(), folder / r.name);
                EXPECT_EQ(e.Reason().find(r.shown), 0u) << e.what();
            }
        }
    }
    EXPECT_EQ(ReadFile(folder / "existing.conf"), "keep");
    EXPECT_FALSE(std::filesystem::exists(folder / "target.conf"));
}

}  // namespace
}  // namespace jiami::test
