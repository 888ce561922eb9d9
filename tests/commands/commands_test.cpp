// SPDX-License-Identifier: MIT
#include "commands/commands.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "commands/errors.h"
#include "flow_support.h"
#include "support/child_process.h"
#include "support/test_files.h"

namespace jiami::test {
namespace {

// The sample lines and status lines as GBK bytes.
const std::string SampleLines[] = {
    "\xd5\xe2\xca\xc7\xd2\xbb\xb8\xf6\xca\xbe\xb7\xb6\xb1\xed\xd1\xdd",
    "\xb4\xba\xcf\xfe            Quorin",
    "\xb4\xba\xc3\xdf\xb2\xbb\xbe\xf5\xcf\xfe\xa3\xbb",
    "\xb4\xa6\xb4\xa6\xce\xc5\xcc\xe4\xc4\xf1\xa1\xa3",
    "\xd2\xb9\xc0\xb4\xb7\xe7\xd3\xea\xc9\xf9\xa3\xbb",
    "\xbb\xa8\xc2\xe4\xd6\xaa\xb6\xe0\xc9\xd9\xa1\xa3",
    "   2003.3.1.",
};
const std::string Encrypting = "\xbc\xd3\xc3\xdc\xb9\xfd\xb3\xcc";  // 加密过程
const std::string Decrypting = "\xbd\xe2\xc3\xdc\xb9\xfd\xb3\xcc";  // 解密过程
const std::string End = "\xbd\xe1\xca\xf8";                         // 结束
const std::string CrLf = "\r\n";

// The sample lines after a text that does not end with a line break...
std::string SampleAfterText() {
    std::string s;
    for (const std::string& line : SampleLines) {
        s += CrLf + line;
    }
    return s;
}
// ... and after one that is empty or ends with one.
std::string SampleAfterLineBreak() {
    std::string s;
    for (const std::string& line : SampleLines) {
        s += line + CrLf;
    }
    return s;
}

std::string Decrypted(std::string ciphertext) {
    DecryptBlocks(DefaultKey(), Bytes(ciphertext), Bytes(ciphertext), ciphertext.size() / BlockSize,
                  0);
    return ciphertext;
}

const CipherKey OtherKey{987654321u, {0, 9, 2, 7, 1, 1, 5}};

bool SameTables(const KeyTables& a, const KeyTables& b) {
    return std::memcmp(&a.Tables(), &b.Tables(), sizeof(CipherTables)) == 0;
}

class CommandsTest : public ::testing::Test {
  protected:
    // What the program does at start, in this test's folder.
    void Start() { StartupPreparation(textBuffer_, folder_.Path(), CipherKey{}, key_); }
    // The tables that start-up built.
    const KeyTables& Key() const { return *key_; }

    TempFolder folder_;
    TextBuffer textBuffer_;
    std::shared_ptr<const KeyTables> key_;
};

// ---- start-up ----

TEST_F(CommandsTest, StartupWritesTheSampleShowsItAndBuildsTheTablesForTheKey) {
    WriteFile(folder_ / "xf.txt", "what an earlier run left");
    Start();
    EXPECT_EQ(ReadFile(folder_ / "xf.txt"), "xxxxxxxx");
    EXPECT_EQ(textBuffer_.Text(), "xxxxxxxx");
    ASSERT_TRUE(key_);
    EXPECT_EQ(std::vector<int>(Key().Tables().BitPermutation, Key().Tables().BitPermutation + 8),
              (std::vector<int>{40, 11, 36, 7, 41, 46, 20, 15}));

    // Another key gives its own tables and leaves the first ones as they were.
    const std::shared_ptr<const KeyTables> first = key_;
    StartupPreparation(textBuffer_, folder_.Path(), OtherKey, key_);
    EXPECT_TRUE(SameTables(*key_, *BuildKeyTables(OtherKey)));
    EXPECT_EQ(key_->Tables().RoundSchedule, OtherKey.RoundSchedule);
    EXPECT_TRUE(SameTables(*first, *BuildKeyTables()));
}

// A drive folder that cannot be written: the error is raised, the text stays, and the tables
// are built all the same so that an older "yf.txt" still decrypts. As root ignores
// permissions, the read-only folder is tried by a child that has given up root.
TEST_F(CommandsTest, StartupInAFolderThatCannotBeWrittenStillBuildsTheTables) {
    WriteFile(folder_ / "file", "a regular file, not a folder");
    try {
        StartupPreparation(textBuffer_, folder_ / "file", OtherKey, key_);
        ADD_FAILURE() << "no error for a folder under a regular file";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Invalid filename");
    }
    EXPECT_EQ(textBuffer_.Text(), "Memo1");
    ASSERT_TRUE(key_);
    EXPECT_TRUE(SameTables(*key_, *BuildKeyTables(OtherKey)));

    const std::filesystem::path drive = folder_ / "drive";
    std::filesystem::create_directory(drive);
    ::chmod(folder_.Path().c_str(), 0755);
    ::chmod(drive.c_str(), 0555);
    int status = RunInChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return 10;
        }
        TextBuffer textBuffer;
        std::shared_ptr<const KeyTables> built;
        try {
            StartupPreparation(textBuffer, drive, OtherKey, built);
            return 11;
        } catch (const IoError& e) {
            if (std::string(e.what()) != "File access denied") {
                return 12;
            }
        }
        return textBuffer.Text() == "Memo1" && built &&
                       built->Tables().RoundSchedule == OtherKey.RoundSchedule
                   ? 0
                   : 13;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Names(drive).empty());
}

TEST_F(CommandsTest, CountTextLengthCountsEveryByte) {
    struct Case {
        std::string content;
        std::uint64_t length;
    };
    const Case cases[] = {{"", 0}, {"ab\r\ncd", 6}, {std::string("ab\x1A\0cd", 6), 6}};
    for (const Case& c : cases) {
        WriteFile(folder_ / "f", c.content);
        EXPECT_EQ(CountTextLength(folder_ / "f"), c.length);
    }
    EXPECT_THROW(CountTextLength(folder_ / "missing"), IoError);
}

// ---- Encrypt ----

TEST_F(CommandsTest, FirstEncryptAfterStartPadsTheSampleTo128BytesAndEncryptsIt) {
    Start();
    EncryptCommand(textBuffer_, folder_.Path(), Key());

    const std::string padded = "xxxxxxxx" + SampleAfterText() + std::string(8, ' ');
    ASSERT_EQ(padded.size(), 128u);
    const std::string xf = ReadFile(folder_ / "xf.txt");
    EXPECT_EQ(xf, padded);
    const std::string yf = ReadFile(folder_ / "yf.txt");
    EXPECT_TRUE(yf == BlockByBlock(padded, Direction::Encrypt));
    EXPECT_EQ(textBuffer_.Text(), padded + CrLf + "i=128" + CrLf + Encrypting + CrLf + End);
}

// Text typed before the click comes first; the padding is 1 to 8 spaces, 8 when the length
// is already whole blocks.
TEST_F(CommandsTest, EncryptPadsTypedTextWithOneToEightSpaces) {
    struct Case {
        std::string typed;
        std::string plaintext;  // before the padding
        std::size_t spaces;
    };
    const Case cases[] = {
        {"", SampleAfterLineBreak(), 8},                     // 112 bytes
        {"a", "a" + SampleAfterText(), 7},                   // 113
        {"abc\r\n", "abc\r\n" + SampleAfterLineBreak(), 3},  // 117
        {"abcd", "abcd" + SampleAfterText(), 4},             // 116
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "typed \"" << c.typed << "\"");
        Start();
        textBuffer_.SetText(c.typed);
        EncryptCommand(textBuffer_, folder_.Path(), Key());
        const std::string xf = ReadFile(folder_ / "xf.txt");
        EXPECT_EQ(xf, c.plaintext + std::string(c.spaces, ' '));
        EXPECT_TRUE(Decrypted(ReadFile(folder_ / "yf.txt")) == xf);
        EXPECT_EQ(textBuffer_.Text(),
                  xf + CrLf + "i=" + std::to_string(xf.size()) + CrLf + Encrypting + CrLf + End);
    }
}

// A second click encrypts everything the text then holds, the status lines included.
TEST_F(CommandsTest, SecondEncryptEncryptsTheShownTextWithItsStatusLines) {
    Start();
    EncryptCommand(textBuffer_, folder_.Path(), Key());
    const std::string shown = textBuffer_.Text();
    EncryptCommand(textBuffer_, folder_.Path(), Key());

    const std::string plaintext = shown + SampleAfterText();
    const std::string xf = ReadFile(folder_ / "xf.txt");
    EXPECT_EQ(xf, plaintext + std::string(8 - plaintext.size() % 8, ' '));
    EXPECT_EQ(xf.size() % 8, 0u);
    EXPECT_TRUE(Decrypted(ReadFile(folder_ / "yf.txt")) == xf);
    EXPECT_EQ(textBuffer_.Text(),
              xf + CrLf + "i=" + std::to_string(xf.size()) + CrLf + Encrypting + CrLf + End);
}

// Ctrl-Z and NUL are bytes like any other in the plaintext: they are counted and padded, so
// the ciphertext decrypts to the whole file. The text shown ends at the NUL.
TEST_F(CommandsTest, CtrlZAndNulInTheTextAreEncryptedAndDecryptBack) {
    Start();
    const std::string typed("ab\x1A\0cd", 6);
    textBuffer_.SetText(typed);
    EncryptCommand(textBuffer_, folder_.Path(), Key());

    const std::string plaintext = typed + SampleAfterText();
    const std::string xf = ReadFile(folder_ / "xf.txt");
    EXPECT_EQ(xf, plaintext + std::string(8 - plaintext.size() % 8, ' '));
    EXPECT_EQ(textBuffer_.Text(),
              "ab\x1A" + CrLf + "i=" + std::to_string(xf.size()) + CrLf + Encrypting + CrLf + End);
    DecryptCommand(textBuffer_, folder_.Path(), Key());
    EXPECT_TRUE(ReadFile(folder_ / "zf.txt") == xf);
}

// A text that would not fit the text area once the sample lines and the padding are added is
// refused before anything is written: the earlier xf.txt and yf.txt stay, and so does the text.
TEST_F(CommandsTest, EncryptOfATextThatWillNotFitWritesNothing) {
    // "a..." + the sample lines + 1 space is exactly the capacity.
    const std::size_t fits = TextBuffer::Capacity - SampleAfterText().size() - 1;
    const struct {
        const char* name;
        std::string text;
        bool encrypted;
    } cases[] = {
        {"exactly the capacity once padded", std::string(fits, 'a'), true},
        {"one byte more, which needs a whole block of padding", std::string(fits + 1, 'a'), false},
        {"a lone LF, which grows to CR LF when shown again", std::string(fits - 1, 'a') + "\n",
         false},
        {"a lone LF after a NUL, where the text shown ends",
         std::string(1, '\0') + std::string(fits - 2, 'a') + "\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        EncryptCommand(textBuffer_, folder_.Path(), Key());
        const std::string xf = ReadFile(folder_ / "xf.txt");
        const std::string yf = ReadFile(folder_ / "yf.txt");
        textBuffer_.SetText(c.text);
        if (c.encrypted) {
            EncryptCommand(textBuffer_, folder_.Path(), Key());
            EXPECT_TRUE(ReadFile(folder_ / "xf.txt") == c.text + SampleAfterText() + " ");
            continue;
        }
        try {
            EncryptCommand(textBuffer_, folder_.Path(), Key());
            ADD_FAILURE() << "encrypted";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Text exceeds memo capacity");
            EXPECT_EQ(e.Path(), folder_ / "xf.txt");
        }
        EXPECT_TRUE(textBuffer_.Text() == c.text);
        EXPECT_TRUE(ReadFile(folder_ / "xf.txt") == xf);
        EXPECT_TRUE(ReadFile(folder_ / "yf.txt") == yf);
        EXPECT_EQ(Names(folder_.Path()), (std::vector<std::string>{"xf.txt", "yf.txt"}));
    }
}

// ---- Decrypt ----

// Encrypt then Decrypt gives back the padded plaintext, from a read-only ciphertext too;
// a second Decrypt rewrites the same file and adds the two lines again.
TEST_F(CommandsTest, DecryptAfterEncryptGivesBackThePlaintextEveryTime) {
    Start();
    EncryptCommand(textBuffer_, folder_.Path(), Key());
    const std::string xf = ReadFile(folder_ / "xf.txt");
    const std::string shown = textBuffer_.Text();
    ::chmod((folder_ / "yf.txt").c_str(), 0444);

    DecryptCommand(textBuffer_, folder_.Path(), Key());
    EXPECT_TRUE(ReadFile(folder_ / "zf.txt") == xf);
    WriteFile(folder_ / "zf.txt", "spoilt");
    DecryptCommand(textBuffer_, folder_.Path(), Key());
    EXPECT_TRUE(ReadFile(folder_ / "zf.txt") == xf);

    const std::string lines = CrLf + Decrypting + CrLf + End;
    EXPECT_EQ(textBuffer_.Text(), shown + lines + lines);
}

// A ciphertext from an earlier run decrypts in a run that has not encrypted.
TEST_F(CommandsTest, DecryptNeedsNoEncryptInTheSameRun) {
    const std::string plaintext = "xxxxxxxx" + SampleAfterText() + std::string(8, ' ');
    WriteFile(folder_ / "yf.txt", BlockByBlock(plaintext, Direction::Encrypt));
    Start();
    DecryptCommand(textBuffer_, folder_.Path(), Key());
    EXPECT_EQ(ReadFile(folder_ / "zf.txt"), plaintext);
}

TEST_F(CommandsTest, DecryptWithoutCiphertextFailsAndLeavesTheOutput) {
    Start();
    WriteFile(folder_ / "zf.txt", "older output");
    try {
        DecryptCommand(textBuffer_, folder_.Path(), Key());
        ADD_FAILURE() << "no error for a missing yf.txt";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
    EXPECT_EQ(ReadFile(folder_ / "zf.txt"), "older output");
    EXPECT_EQ(textBuffer_.Text(), "xxxxxxxx" + CrLf + Decrypting);
}

// A full disk (here a child's file size limit) ends the command with "Disk full"; the old
// "zf.txt" stays whole, no temporary file is left, and "结束" is not added.
TEST_F(CommandsTest, DecryptOnAFullDiskFailsAndKeepsTheOldOutput) {
    Start();
    textBuffer_.SetText(RandomBytes(16 * 1024));
    EncryptCommand(textBuffer_, folder_.Path(), Key());
    WriteFile(folder_ / "zf.txt", "older output");

    int status = RunInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 10;
        }
        TextBuffer textBuffer;
        try {
            DecryptCommand(textBuffer, folder_.Path(), Key());
            return 11;
        } catch (const IoError& e) {
            if (std::string(e.what()) != "Disk full") {
                return 12;
            }
        }
        return textBuffer.Text() == "Memo1" + CrLf + Decrypting ? 0 : 13;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(folder_ / "zf.txt"), "older output");
    EXPECT_EQ(Names(folder_.Path()), (std::vector<std::string>{"xf.txt", "yf.txt", "zf.txt"}));
}

}  // namespace
}  // namespace jiami::test
