// SPDX-License-Identifier: MIT
// The drive folder (or jiami-cli's output folder) turning read-only, vanishing, or becoming a
// regular file between commands: each command fails with the platform's text, the files that
// were there stay as they were, no temporary file is left, and once the folder is back the
// next command works.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/errors.h"
#include "commands/text_buffer.h"
#include "fault_support.h"

namespace jiami::faults {
namespace {

const std::string DecryptingLine = "\xbd\xe2\xc3\xdc\xb9\xfd\xb3\xcc";  // 解密过程
const std::vector<std::string> FixedNames = {"xf.txt", "yf.txt", "zf.txt"};

// What a command did: "ok", or the message of the error that ended it.
std::string Outcome(const std::function<void()>& command) {
    try {
        command();
        return "ok";
    } catch (const Error& e) {
        return e.what();
    }
}

std::string CannotCreate(const std::filesystem::path& path, int errnum) {
    return "Cannot create file \"" + path.string() + "\". " + std::strerror(errnum);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether `line` is the text's last line, with or without a line break after it.
bool LastLineIs(const std::string& text, const std::string& line) {
    return EndsWith(text, "\r\n" + line) || EndsWith(text, "\r\n" + line + "\r\n");
}

// A drive folder after a normal session: start-up, one Encrypt and one Decrypt.
class DriveFolderFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(drive_);
        StartUp(text_, drive_);
        EncryptCommand(text_, drive_, BuiltInKey());
        DecryptCommand(text_, drive_, BuiltInKey());
        for (const std::string& name : FixedNames) {
            before_.push_back(ReadFile(drive_ / name));
        }
        ASSERT_EQ(before_[0], before_[2]);
    }

    void ExpectFilesAsBefore() {
        EXPECT_EQ(Names(drive_), FixedNames) << "a temporary file was left behind";
        for (std::size_t i = 0; i < FixedNames.size(); ++i) {
            EXPECT_EQ(ReadFile(drive_ / FixedNames[i]), before_[i]) << FixedNames[i] << " changed";
        }
    }

    // The folder works again: a full Encrypt and Decrypt succeed.
    void ExpectCommandsWorkAgain() {
        ::chmod(drive_.c_str(), 0755);
        TextBuffer text;
        EXPECT_EQ(Outcome([&] { StartUp(text, drive_); }), "ok");
        EXPECT_EQ(Outcome([&] { EncryptCommand(text, drive_, BuiltInKey()); }), "ok");
        EXPECT_EQ(Outcome([&] { DecryptCommand(text, drive_, BuiltInKey()); }), "ok");
        EXPECT_EQ(ReadFile(drive_ / "zf.txt"), ReadFile(drive_ / "xf.txt"));
        EXPECT_EQ(Names(drive_), FixedNames);
    }

    ScratchFolder scratch_;
    std::filesystem::path drive_ = scratch_ / "drive";
    TextBuffer text_;
    std::vector<std::string> before_;
};

TEST_F(DriveFolderFaults, ReadOnlyFolderFailsEveryCommandAndKeepsItsFiles) {
    std::string how;
    const ChildResult child = InChild(
        [&] { return MakeUnwritable(drive_, &how); },
        [&] {
            // Each command as the window runs it, on the session's text buffer.
            TextBuffer fresh;
            std::string report = how + "\n";
            report += Outcome([&] { StartUp(fresh, drive_); }) + "\n";
            report += Outcome([&] { EncryptCommand(text_, drive_, BuiltInKey()); }) + "\n";
            TextBuffer decrypting = text_;
            report += Outcome([&] { DecryptCommand(decrypting, drive_, BuiltInKey()); }) + "\n";
            const std::string& after = decrypting.Text();
            report += LastLineIs(after, DecryptingLine) ? "no end line" : "end line added";
            return report;
        });
    ASSERT_EQ(child.status, 0) << child.report;
    // The reason in the create message depends on how the folder was made read-only.
    how = child.report.substr(0, child.report.find('\n'));
    const int reason = how == "read-only bind mount" ? EROFS : EACCES;
    EXPECT_EQ(child.report, how + "\nFile access denied\n" +
                                CannotCreate(drive_ / "xf.txt", reason) +
                                "\nFile access denied\nno end line");
    ExpectFilesAsBefore();
    ExpectCommandsWorkAgain();
}

TEST_F(DriveFolderFaults, VanishedFolderOrAFileInItsPlaceFailsEveryCommand) {
    const struct {
        const char* name;
        bool fileInPlace;
        int errnum;
        const char* platformText;
    } cases[] = {
        {"folder removed", false, ENOENT, "File not found"},
        {"regular file in its place", true, ENOTDIR, "Invalid filename"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(scratch_ / "in.txt", "some plaintext");
        std::filesystem::remove_all(drive_);
        if (c.fileInPlace) {
            WriteFile(drive_, "not a folder");
        }
        TextBuffer text;
        EXPECT_EQ(Outcome([&] { StartUp(text, drive_); }), c.platformText);
        EXPECT_EQ(Outcome([&] { EncryptCommand(text, drive_, BuiltInKey()); }),
                  CannotCreate(drive_ / "xf.txt", c.errnum));
        EXPECT_EQ(Outcome([&] { DecryptCommand(text, drive_, BuiltInKey()); }), c.platformText);
        EXPECT_TRUE(LastLineIs(text.Text(), DecryptingLine)) << "the end line was added";

        const CliRun run = RunCli(
            {{"encrypt", "--pad", (scratch_ / "in.txt").string(), (drive_ / "out.bin").string()},
             scratch_.Path()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "jiami-cli: " + (drive_ / "out.bin").string() + ": " + c.platformText + "\n");

        // Nothing was made in its place: no folder came back, the file is as it was.
        if (c.fileInPlace) {
            EXPECT_EQ(ReadFile(drive_), "not a folder");
            std::filesystem::remove(drive_);
        }
        EXPECT_FALSE(std::filesystem::exists(drive_));
        std::filesystem::create_directory(drive_);
        ExpectCommandsWorkAgain();
    }
}

// A FIFO (with no writer) or a copy of the null device in place of yf.txt: 解密 refuses it at
// once, as it refuses a folder there, and zf.txt stays as it was. (Run in a child with an
// alarm, so that a Decrypt that waits for a writer fails instead of holding up the suite.)
TEST_F(DriveFolderFaults, DecryptRefusesAYfTxtThatIsNotARegularFile) {
    const struct {
        const char* name;
        std::function<bool(const std::filesystem::path&)> make;
    } cases[] = {
        {"FIFO", [](const std::filesystem::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
        {"null device copy",
         [](const std::filesystem::path& p) {
             return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(drive_ / "yf.txt");
        if (!c.make(drive_ / "yf.txt")) {
            continue;  // mknod is not allowed everywhere; the FIFO always is
        }
        const ChildResult child = InChild(
            [] {
                ::alarm(10);
                return true;
            },
            [&] {
                TextBuffer decrypting = text_;
                return Outcome([&] { DecryptCommand(decrypting, drive_, BuiltInKey()); });
            });
        EXPECT_EQ(child.status, 0) << "Decrypt waited";
        EXPECT_EQ(child.report, "File access denied");
        EXPECT_EQ(ReadFile(drive_ / "zf.txt"), before_[2]);
        EXPECT_EQ(Names(drive_), FixedNames);
    }
}

// jiami-cli's OUT in a folder that turns read-only between two runs.
TEST(CliOutputFolderFaults, ReadOnlyBetweenRunsKeepsTheEarlierOutput) {
    ScratchFolder scratch;
    const std::filesystem::path out = scratch / "out";
    std::filesystem::create_directory(out);
    const std::string first = RandomBytes(8 << 10, 1);
    const std::string second = RandomBytes(8 << 10, 2);
    WriteFile(scratch / "first.bin", first);
    WriteFile(scratch / "second.bin", second);
    const std::string cipher = (out / "cipher.bin").string();
    const std::string plain = (out / "plain.bin").string();

    ASSERT_EQ(
        RunCli({{"encrypt", (scratch / "first.bin").string(), cipher}, scratch.Path()}).status, 0);
    ASSERT_EQ(RunCli({{"decrypt", cipher, plain}, scratch.Path()}).status, 0);
    const std::vector<std::string> names = {"cipher.bin", "plain.bin"};
    ASSERT_EQ(Names(out), names);

    std::string how;
    auto readOnly = [&] { return MakeUnwritable(out, &how); };
    const CliRun encrypt = RunCli(
        {{"encrypt", (scratch / "second.bin").string(), cipher}, scratch.Path(), {}, readOnly});
    EXPECT_EQ(encrypt.status, 1);
    EXPECT_EQ(encrypt.err, "jiami-cli: " + cipher + ": File access denied\n");
    const CliRun decrypt = RunCli({{"decrypt", cipher, plain}, scratch.Path(), {}, readOnly});
    EXPECT_EQ(decrypt.status, 1);
    EXPECT_EQ(decrypt.err, "jiami-cli: " + plain + ": File access denied\n");

    EXPECT_EQ(Names(out), names) << "a temporary file was left behind";
    EXPECT_EQ(ReadFile(cipher), EncryptedBlocks(first));
    EXPECT_EQ(ReadFile(plain), first);

    ::chmod(out.c_str(), 0755);
    EXPECT_EQ(
        RunCli({{"encrypt", (scratch / "second.bin").string(), cipher}, scratch.Path()}).status, 0);
    EXPECT_EQ(ReadFile(cipher), EncryptedBlocks(second));
}

// crack --write-settings into a folder it may not write in is refused before its search of
// every seed (no report is written), not after it; nothing is made there.
TEST(CliOutputFolderFaults, CrackRefusesAnUnwritableSettingsFolderBeforeItsSearch) {
    ScratchFolder scratch;
    const std::filesystem::path out = scratch / "out";
    std::filesystem::create_directory(out);
    WriteFile(scratch / "plain", RandomBytes(16, 3));
    WriteFile(scratch / "cipher", RandomBytes(16, 4));
    const std::string settings = (out / "found.conf").string();
    std::string how;
    const CliRun run = RunCli(
        {{"crack", "--write-settings", settings, "plain", "cipher"}, scratch.Path(), {}, [&] {
             return MakeUnwritable(out, &how);
         }});
    EXPECT_EQ(run.status, 1) << how;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "jiami-cli: " + settings + ": File access denied\n");
    EXPECT_TRUE(Names(out).empty());
}

}  // namespace
}  // namespace jiami::faults
