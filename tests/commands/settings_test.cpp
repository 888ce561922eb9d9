#include "commands/settings.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include <string>

#include "commands/errors.h"
#include "support/test_files.h"

namespace jiami::test {
namespace {

const CipherKey BuiltIn{};

// Sets or unsets an environment variable for one test and restores it.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Settings, AMissingFileOrAnEmptyOneMeansTheBuiltInDefaults) {
    TempFolder folder;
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
        std::string text;
        std::string drive;
        std::uint32_t seed;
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
        {"a doubled @", "[files]\ndrive=@@home\n", "@home", 0, BuiltIn.RoundSchedule},
        {"a quoted number", "[cipher]\nseed=\"12\"\n", "", 12, BuiltIn.RoundSchedule},
        {"keys under General", "[General]\nfiles\\drive=/g\ncipher\\seed=3\n", "/g", 3,
         BuiltIn.RoundSchedule},
        {"unknown keys and groups ignored",
         "[General]\nseed=abc\n[other]\nseed=x\n[cipher]\nmode=fast\nseed=5\n", "", 5,
         BuiltIn.RoundSchedule},
        {"the last of a key wins", "[cipher]\nseed=1\nseed=2\n", "", 2, BuiltIn.RoundSchedule},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = ParseSettings(c.text, "jiami.conf");
        EXPECT_EQ(s.drive.string(), c.drive);
        EXPECT_EQ(s.key.seed, c.seed);
        EXPECT_EQ(s.key.RoundSchedule, c.schedule);
    }
}

TEST(Settings, AnInvalidValueNamesTheFileTheKeyAndWhatIsExpected) {
    const std::string seedWanted = "expected a whole number from 0 to 4294967295";
    const std::string scheduleWanted = "expected exactly seven digits 0-9";
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {"[cipher]\nseed=abc", "cipher/seed: " + seedWanted + ", got \"abc\""},
        {"[cipher]\nseed=-1", "cipher/seed: " + seedWanted + ", got \"-1\""},
        {"[cipher]\nseed=+1", "cipher/seed: " + seedWanted + ", got \"+1\""},
        {"[cipher]\nseed=4294967296", "cipher/seed: " + seedWanted + ", got \"4294967296\""},
        {"[cipher]\nseed=1.5", "cipher/seed: " + seedWanted + ", got \"1.5\""},
        {"[cipher]\nseed=", "cipher/seed: " + seedWanted + ", got \"\""},
        {"[cipher]\nseed=\" 1\"", "cipher/seed: " + seedWanted + ", got \" 1\""},
        {"[cipher]\nroundSchedule=314159",
         "cipher/roundSchedule: " + scheduleWanted + ", got \"314159\""},
        {"[cipher]\nroundSchedule=31415926",
         "cipher/roundSchedule: " + scheduleWanted + ", got \"31415926\""},
        {"[cipher]\nroundSchedule=31a5926",
         "cipher/roundSchedule: " + scheduleWanted + ", got \"31a5926\""},
        {"[cipher]\nroundSchedule=3 14159",
         "cipher/roundSchedule: " + scheduleWanted + ", got \"3 14159\""},
    };
    const std::filesystem::path file = "/home/u/.config/jiami/jiami.conf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            ParseSettings(c.line, file);
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& e) {
            EXPECT_EQ(std::string(e.what()), file.string() + ": " + c.message);
            EXPECT_EQ(e.Path(), file);
        }
    }
}

TEST(Settings, ReadSettingsReadsTheFileAndReportsOneItCannotRead) {
    TempFolder folder;
    WriteFile(folder / "jiami.conf", "[files]\ndrive=/srv/d\n[cipher]\nseed=77\n");
    Settings s = ReadSettings(folder / "jiami.conf");
    EXPECT_EQ(s.drive, "/srv/d");
    EXPECT_EQ(s.key.seed, 77u);
    EXPECT_EQ(DriveFolder(s), "/srv/d");

    WriteFile(folder / "bad.conf", "[cipher]\nseed=x\n");
    EXPECT_THROW(ReadSettings(folder / "bad.conf"), SettingsError);
    // A folder where the file should be exists but cannot be read: not taken for defaults.
    EXPECT_THROW(ReadSettings(folder.Path()), IoError);
}

TEST(Settings, TheDriveFolderDefaultsToTheWorkingDirectory) {
    EXPECT_EQ(DriveFolder(Settings{}), std::filesystem::current_path());
}

TEST(Settings, DefaultPathFollowsXdgConfigHomeThenHome) {
    const struct {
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
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(DefaultSettingsPath(), c.path);
    }
}

}  // namespace
}  // namespace jiami::test
