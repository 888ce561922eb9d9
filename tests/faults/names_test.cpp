// SPDX-License-Identifier: MIT
// Symbolic links at the fixed names are replaced, their targets left alone, and one at
// jiami-cli's OUT is followed; and names with spaces, quotes, newlines and bytes outside ASCII work
// everywhere a name is given: as the drive folder (directly and through the settings), to Open, to
// jiami-cli.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/errors.h"
#include "commands/settings.h"
#include "commands/text_buffer.h"
#include "commands/visible_text.h"
#include "fault_support.h"

namespace jiami::faults {
namespace {

using namespace std::string_literals;

const std::vector<std::string> FixedNames = {"xf.txt", "yf.txt", "zf.txt"};

// One full session in `drive`: start-up, Encrypt, Decrypt.
void RunSession(const std::filesystem::path& drive) {
    TextBuffer text;
    StartUp(text, drive);
    EncryptCommand(text, drive, BuiltInKey());
    DecryptCommand(text, drive, BuiltInKey());
}

TEST(SymbolicLinks, AtTheFixedNamesAreReplacedAndTheirTargetsLeftAlone) {
    const struct {
        const char* name;
        bool targetsExist;
    } cases[] = {{"links to files", true}, {"dangling links", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const std::filesystem::path drive = scratch / "drive";
        const std::filesystem::path elsewhere = scratch / "elsewhere";
        std::filesystem::create_directory(drive);
        std::filesystem::create_directory(elsewhere);
        for (const std::string& name : FixedNames) {
            if (c.targetsExist) {
                WriteFile(elsewhere / name, "the user's own " + name);
            }
            std::filesystem::create_symlink(elsewhere / name, drive / name);
        }

        RunSession(drive);

        for (const std::string& name : FixedNames) {
            EXPECT_FALSE(std::filesystem::is_symlink(drive / name)) << name << " still a link";
            EXPECT_TRUE(std::filesystem::is_regular_file(drive / name)) << name;
        }
        EXPECT_EQ(ReadFile(drive / "zf.txt"), ReadFile(drive / "xf.txt"));
        EXPECT_EQ(ReadFile(drive / "yf.txt"), EncryptedBlocks(ReadFile(drive / "xf.txt")));
        EXPECT_EQ(Names(drive), FixedNames);
        if (c.targetsExist) {
            EXPECT_EQ(Names(elsewhere), FixedNames);
            for (const std::string& name : FixedNames) {
                EXPECT_EQ(ReadFile(elsewhere / name), "the user's own " + name);
            }
        } else {
            EXPECT_TRUE(Names(elsewhere).empty()) << "a link was written through";
        }
    }
}

TEST(SymbolicLinks, CliReadsThroughALinkAsInAndWritesThroughALinkAsOut) {
    ScratchFolder scratch;
    const std::string plaintext = RandomBytes(8 * 1000, 9);
    WriteFile(scratch / "plain.bin", plaintext);
    WriteFile(scratch / "keep.bin", "the user's own file");
    std::filesystem::create_symlink("plain.bin", scratch / "in.link");
    std::filesystem::create_symlink("keep.bin", scratch / "out.link");

    // OUT is a name the user gave: the file it leads to is replaced, the link kept.
    const CliRun run = RunCli({{"encrypt", "in.link", "out.link"}, scratch.Path()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / "out.link"));
    EXPECT_EQ(std::filesystem::read_symlink(scratch / "out.link"), "keep.bin");
    EXPECT_TRUE(ReadFile(scratch / "keep.bin") == EncryptedBlocks(plaintext));
    EXPECT_EQ(ReadFile(scratch / "plain.bin"), plaintext);
    EXPECT_EQ(Names(scratch.Path()),
              (std::vector<std::string>{"in.link", "keep.bin", "out.link", "plain.bin"}));
}

// Names a user may well have: spaces, both quotes, a newline, UTF-8 and GBK Chinese, bytes that
// are no UTF-8 at all, a leading dash.
const std::string OddNames[] = {
    "with  spaces ",
    "quotes ' and \"",
    "new\nline",
    "\xe4\xb8\xad\xe6\x96\x87 folder",  // 中文, UTF-8
    "gbk \xd6\xd0\xce\xc4",             // 中文, GBK
    "bytes \xff\xfe\x80",
    "-dash",
};

std::string Printable(const std::string& name) {
    return ::testing::PrintToString(name);
}

TEST(OddNames, AsTheDriveFolderOfTheWindowsCommands) {
    for (const std::string& name : OddNames) {
        SCOPED_TRACE(Printable(name));
        ScratchFolder scratch;
        const std::filesystem::path drive = scratch / name;
        std::filesystem::create_directory(drive);
        RunSession(drive);
        EXPECT_EQ(Names(drive), FixedNames);
        EXPECT_EQ(ReadFile(drive / "zf.txt"), ReadFile(drive / "xf.txt"));

        // An error names the file at its real path.
        std::filesystem::remove(drive / "yf.txt");
        TextBuffer text;
        try {
            DecryptCommand(text, drive, BuiltInKey());
            ADD_FAILURE() << "Decrypt without yf.txt succeeded";
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), "File not found");
            EXPECT_EQ(e.Path(), drive / "yf.txt");
        }
    }
}

// QSettings' way of writing bytes (a name need not be UTF-8): @ByteArray(...), a backslash
// before each quote and backslash, and every byte outside printable ASCII as \xHH.
std::string SettingsValue(const std::string& name) {
    std::string value = "@ByteArray(";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            value += '\\';
            value += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            constexpr char hex[] = "0123456789abcdef";
            value += "\\x";
            value += hex[byte >> 4];
            value += hex[byte & 0xF];
        } else {
            value += c;
        }
    }
    return value + ")";
}

TEST(OddNames, AsTheDriveFolderOfJiamiCliDemoGivenOrFromTheSettings) {
    for (const std::string& name : OddNames) {
        SCOPED_TRACE(Printable(name));
        ScratchFolder scratch;
        const std::filesystem::path drive = scratch / name;
        std::filesystem::create_directory(drive);

        const CliRun given = RunCli({{"demo", "--", drive.string()}, scratch.Path()});
        EXPECT_EQ(given.status, 0) << given.err;
        EXPECT_EQ(Names(drive), FixedNames);

        std::filesystem::create_directories(scratch / "config" / "jiami");
        WriteFile(scratch / "config" / "jiami" / "jiami.conf",
                  "[files]\ndrive=" + SettingsValue(drive.string()) + "\n");
        EXPECT_EQ(ReadSettings(scratch / "config" / "jiami" / "jiami.conf").drive, drive);
        std::filesystem::remove_all(drive);
        std::filesystem::create_directory(drive);
        const CliRun configured = RunCli({{"demo"}, scratch.Path()});
        EXPECT_EQ(configured.status, 0) << configured.err;
        EXPECT_EQ(Names(drive), FixedNames);
        EXPECT_EQ(ReadFile(drive / "zf.txt"), ReadFile(drive / "xf.txt"));
    }
}

TEST(OddNames, AsAFileToOpen) {
    for (const std::string& name : OddNames) {
        SCOPED_TRACE(Printable(name));
        ScratchFolder scratch;
        const std::filesystem::path file = scratch / (name + ".txt");
        WriteFile(file, "\xc4\xda\xc8\xdd\none\r\n");  // 内容
        TextBuffer text;
        text.LoadFromFile(file);
        EXPECT_EQ(text.Text(), "\xc4\xda\xc8\xdd\r\none\r\n");

        const std::filesystem::path missing = scratch / (name + ".missing");
        try {
            text.LoadFromFile(missing);
            ADD_FAILURE() << "opening a missing file succeeded";
        } catch (const IoError& e) {
            EXPECT_EQ(e.what(),
                      "Cannot open file \"" + missing.string() + "\". " + std::strerror(ENOENT));
        }
        EXPECT_EQ(text.Text(), "\xc4\xda\xc8\xdd\r\none\r\n") << "a failed Open changed the text";
    }
}

TEST(OddNames, AsJiamiCliInAndOut) {
    for (const std::string& name : OddNames) {
        SCOPED_TRACE(Printable(name));
        ScratchFolder scratch;
        const std::string plaintext = "\xc4\xda\xc8\xdd plain text, not whole blocks";
        WriteFile(scratch / name, plaintext);
        const std::string cipher = name + ".jiami";
        const std::string back = name + ".back";

        // Relative names as typed, after "--" so that a leading dash is no option.
        const CliRun encrypt = RunCli({{"encrypt", "--pad", "--", name, cipher}, scratch.Path()});
        ASSERT_EQ(encrypt.status, 0) << encrypt.err;
        const CliRun decrypt = RunCli({{"decrypt", "--", cipher, back}, scratch.Path()});
        ASSERT_EQ(decrypt.status, 0) << decrypt.err;
        const std::string padded = ReadFile(scratch / back);
        EXPECT_EQ(padded.substr(0, plaintext.size()), plaintext);
        EXPECT_EQ(padded.size() % 8, 0u);
        EXPECT_EQ(Names(scratch.Path()), (std::vector<std::string>{name, back, cipher}));

        const std::string missing = name + ".missing";
        const CliRun refused = RunCli({{"encrypt", "--", missing, "out"}, scratch.Path()});
        EXPECT_EQ(refused.status, 1);
        // A name with a control character or bytes that are not UTF-8 reaches the terminal
        // quoted as ls quotes it.
        const std::string shown = QuotedName(missing);
        EXPECT_EQ(refused.err, "jiami-cli: " + shown + ": File not found\n");
    }
}

}  // namespace
}  // namespace jiami::faults
