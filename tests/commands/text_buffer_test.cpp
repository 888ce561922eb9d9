// SPDX-License-Identifier: MIT
#include "commands/text_buffer.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <csignal>
#include <string>
#include <vector>

#include "commands/errors.h"
#include "support/child_process.h"
#include "support/test_files.h"

namespace jiami::test {
namespace {

using namespace std::string_literals;

// Pins down how TextBuffer edits, loads and saves text, using real files in a TempFolder. Loading
// normalises line breaks and adding a line follows the text's own ending, while saving writes the
// bytes untouched. The failure tests first put known text or files in place, provoke an error,
// then check both its message and that the earlier content survived.
TEST(TextBuffer, StartsWithTheDesignTimeLine) {
    EXPECT_EQ(TextBuffer().Text(), "Memo1");
}

// Add looks only at how the text ends. If it is empty or ends in CR LF, the new line gets a CR LF
// after it; otherwise the CR LF goes in front and nothing follows. So "a\r\n" plus "b" ends with a
// break, "Memo1" plus "i=128" does not, and repeated calls keep that state.
TEST(TextBuffer, AddKeepsWhetherTheTextEndsWithALineBreak) {
    const struct {
        std::string before;
        std::string line;
        std::string after;
    } cases[] = {
        {"", "a", "a\r\n"},
        {"a\r\n", "b", "a\r\nb\r\n"},
        {"xxxxxxxx", "y", "xxxxxxxx\r\ny"},
        {"Memo1", "i=128", "Memo1\r\ni=128"},
        {"", "", "\r\n"},
        {"a\r", "b", "a\r\r\nb"},  // a lone CR is no line break of the text
        {"a\n", "b", "a\n\r\nb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before) + " + " + c.line);
        TextBuffer buffer;
        buffer.SetText(c.before);
        buffer.Add(c.line);
        EXPECT_EQ(buffer.Text(), c.after);
    }
    // Clear leaves an empty text, not the initial line, so the first Add ends with a break and the
    // second keeps it.
    TextBuffer buffer;
    buffer.Clear();
    buffer.Add("a");
    buffer.Add("b");
    EXPECT_EQ(buffer.Text(), "a\r\nb\r\n");
}

// The eleven bytes are 8 for the xs, 2 for the CR LF that Add puts before the new line and 1 for
// the y; a file loaded without a final break is saved without one.
TEST(TextBuffer, EightXsThenAddSavesExactlyElevenBytes) {
    TempFolder folder;
    WriteFile(folder / "xf.txt", "xxxxxxxx");
    TextBuffer buffer;
    buffer.LoadFromFile(folder / "xf.txt");
    EXPECT_EQ(buffer.Text(), "xxxxxxxx");
    buffer.Add("y");
    buffer.SaveToFile(folder / "xf.txt");
    EXPECT_EQ(ReadFile(folder / "xf.txt"), "xxxxxxxx\r\ny");
}

TEST(TextBuffer, SaveWritesTheTextByteForByte) {
    TempFolder folder;
    TextBuffer buffer;
    // The s suffix gives the string its full length; as a plain literal it would stop at the
    // embedded NUL and the bytes after that would go untested.
    const std::string text = "lone\nLF\rCR\0NUL\x1a\x81\xff"s;
    buffer.SetText(text);
    buffer.SaveToFile(folder / "out.txt");
    EXPECT_EQ(ReadFile(folder / "out.txt"), text);
    buffer.Clear();
    buffer.SaveToFile(folder / "out.txt");  // replaces, and an empty text is an empty file
    EXPECT_EQ(ReadFile(folder / "out.txt"), "");
}

// A CR LF pair counts as one break, and a CR or LF outside such a pair as one of its own. Hence LF
// CR gives two breaks, and so does CR CR LF: the lone CR, then the pair. A NUL cuts the text
// without adding a break, and a leading NUL leaves nothing.
TEST(TextBuffer, LoadTurnsEveryLineBreakIntoCrLfAndEndsAtTheFirstNul) {
    const struct {
        const char* name;
        std::string file;
        std::string text;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"LF only", "a\nb\n\nc", "a\r\nb\r\n\r\nc"},
        {"CR only", "a\rb\r\rc\r", "a\r\nb\r\n\r\nc\r\n"},
        {"LF then CR", "a\n\rb", "a\r\n\r\nb"},
        {"CR then CR LF", "a\r\r\nb", "a\r\n\r\nb"},
        {"NUL", "ab\r\ncd\0ef\ngh"s, "ab\r\ncd"},
        {"NUL first", "\0abc"s, ""},
        {"Ctrl-Z and bytes that are not GBK kept",
         "a\x1a"
         "b\x81\xff\x80",
         "a\x1a"
         "b\x81\xff\x80"},
        {"empty", "", ""},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder / "in.txt", c.file);
        TextBuffer buffer;
        buffer.LoadFromFile(folder / "in.txt");
        EXPECT_EQ(buffer.Text(), c.text);
    }
    // Saving a loaded LF-only file makes it longer.
    WriteFile(folder / "lf.txt", "1\n2\n");
    TextBuffer buffer;
    buffer.LoadFromFile(folder / "lf.txt");
    buffer.SaveToFile(folder / "lf.txt");
    EXPECT_EQ(ReadFile(folder / "lf.txt"), "1\r\n2\r\n");
}

TEST(TextBuffer, AFileThatCannotBeOpenedLeavesTheTextAsItWas) {
    TempFolder folder;
    WriteFile(folder / "plain", "x");
    // Only regular files are read, and nothing waits: a FIFO with no writer would hold the open
    // until one came, a device might never end.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
    // The third path runs through the regular file "plain", which makes the system report a
    // non-directory rather than a missing name.
    std::vector<Case> cases = {
        {folder / "missing.txt", "No such file or directory"},
        {folder.Path(), "Is a directory"},
        {folder / "plain" / "under", "Not a directory"},
        {folder / "fifo", "File access denied"},
    };
    if (MakeDeviceCopy(folder / "zero", ZeroDevice)) {
        cases.push_back({folder / "zero", "File access denied"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TextBuffer buffer;
        buffer.SetText("typed text");
        try {
            buffer.LoadFromFile(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const IoError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"" + c.path.string() + "\". " + c.reason);
            EXPECT_EQ(e.Path(), c.path);
        }
        EXPECT_EQ(buffer.Text(), "typed text");
    }
}

TEST(TextBuffer, AFileThatCannotBeCreatedIsReportedAndNothingIsWritten) {
    TempFolder folder;
    WriteFile(folder / "plain", "x");
    const struct {
        std::filesystem::path path;
        std::string reason;
    } cases[] = {
        {folder / "no-folder" / "xf.txt", "No such file or directory"},
        {folder / "plain" / "xf.txt", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            TextBuffer().SaveToFile(c.path);
            ADD_FAILURE() << "saved";
        } catch (const IoError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create file \"" + c.path.string() + "\". " + c.reason);
        }
    }
    // "plain" as the sole name shows that no folder was created on the way and no temporary file
    // stayed.
    EXPECT_EQ(folder.Names(), std::set<std::string>{"plain"});
}

TEST(TextBuffer, AFullDiskWhileSavingLeavesTheOldFile) {
    TempFolder folder;
    WriteFile(folder / "xf.txt", "old");
    EXPECT_EQ(RunInChild([&] {
                  // Ignoring SIGXFSZ turns the write beyond the limit into an error return; by
                  // default the signal would end the process before SaveToFile could throw. Codes
                  // 2, 3 and 4 tell apart a failed set-up, a save that went through and a wrong
                  // message.
                  std::signal(SIGXFSZ, SIG_IGN);
                  struct rlimit limit = {1000, 1000};
                  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                      return 2;
                  }
                  TextBuffer buffer;
                  buffer.SetText(std::string(5000, 'x'));
                  try {
                      buffer.SaveToFile(folder / "xf.txt");
                      return 3;
                  } catch (const IoError& e) {
                      return std::string(e.what()) == "Disk full" ? 0 : 4;
                  }
              }),
              0);
    EXPECT_EQ(ReadFile(folder / "xf.txt"), "old");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"xf.txt"});
}

TEST(TextBuffer, ATextOverTheCapacityIsRefusedAndTheTextStays) {
    TempFolder folder;
    const auto path = folder / "big.txt";
    auto expectRefused = [&](const char* what) {
        SCOPED_TRACE(what);
        TextBuffer buffer;
        buffer.SetText("kept");
        try {
            buffer.LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Text exceeds memo capacity");
            EXPECT_EQ(e.Path(), path);
        }
        EXPECT_EQ(buffer.Text(), "kept");
    };

    // A sparse file one byte over the capacity.
    WriteFile(path, "abc");
    // Growing the file fills it with NULs, so its text would be just "abc"; the refusal must come
    // from the file's size, not from the text left after the NUL rule.
    std::filesystem::resize_file(path, TextBuffer::Capacity + 1);
    expectRefused("file over the capacity");

    // A file within the capacity whose lone LFs would take the text over it.
    WriteFile(path, std::string(TextBuffer::Capacity / 2 + 1, '\n'));
    // Each LF becomes two bytes: a capacity of 10 would mean 6 LFs, which fit as a file but make
    // 12 bytes of text.
    expectRefused("text over the capacity after CR LF conversion");

    // Exactly the capacity loads.
    WriteFile(path, std::string(TextBuffer::Capacity, 'x'));
    TextBuffer buffer;
    buffer.LoadFromFile(path);
    EXPECT_EQ(buffer.Text().size(), TextBuffer::Capacity);
}

}  // namespace
}  // namespace jiami::test
