#include "commands/files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "commands/errors.h"
#include "support/child_process.h"
#include "support/test_files.h"

namespace jiami::test {
namespace {

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the umask for one test and restores it.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

  private:
    mode_t old_;
};

// ---- InputFile ----

TEST(InputFile, FailuresToOpenGiveThePlatformTextAndNameTheFile) {
    TempFolder folder;
    WriteFile(folder / "plain", "x");
    const struct {
        std::filesystem::path path;
        const char* text;
    } cases[] = {
        {folder / "missing", "File not found"},
        {folder / "plain" / "under", "Invalid filename"},  // a path through a regular file
        {folder.Path(), "File access denied"},             // a folder is no file to read
        {folder / std::string(300, 'n'), "Invalid filename"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            InputFile in(c.path);
            ADD_FAILURE() << "opened";
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), c.text);
            EXPECT_EQ(e.Path(), c.path);
        }
    }
}

TEST(InputFile, ReadsAnInputThatDeliversThreeBytesAtATimeInFull) {
    // Each read of a packet socket returns one packet at most: here 3 bytes, as a slow pipe
    // or a terminal may deliver them.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    std::string message;
    for (int i = 0; i < 20; ++i) {
        message += "line " + std::to_string(i) + "\n";
    }
    for (std::size_t i = 0; i < message.size(); i += 3) {
        std::size_t n = std::min<std::size_t>(3, message.size() - i);
        ASSERT_EQ(::write(fds[1], message.data() + i, n), static_cast<ssize_t>(n));
    }
    ::close(fds[1]);
    EXPECT_EQ(RunInChild([&] {
                  if (::dup2(fds[0], 0) < 0) {
                      return 2;
                  }
                  InputFile in = InputFile::StandardInput();
                  if (in.RegularFileSize().has_value() || in.Path() != "-") {
                      return 3;
                  }
                  // A read returns less than asked only at the end of the input.
                  // (Asked in multiples of 3: a packet read short is cut, unlike a pipe.)
                  std::string got(99, '\0');
                  if (in.Read(reinterpret_cast<std::uint8_t*>(got.data()), 99) != 99) {
                      return 4;
                  }
                  std::string rest(message.size(), '\0');
                  std::size_t n =
                      in.Read(reinterpret_cast<std::uint8_t*>(rest.data()), rest.size());
                  if (got + rest.substr(0, n) != message) {
                      return 5;
                  }
                  return in.Read(reinterpret_cast<std::uint8_t*>(rest.data()), 1) == 0 ? 0 : 6;
              }),
              0);
    ::close(fds[0]);
}

TEST(InputFile, OpensForReadingOnlySoAReadOnlyFileReads) {
    // Root ignores permission bits, so a child without privileges does the reading.
    TempFolder folder;
    std::filesystem::permissions(folder.Path(), std::filesystem::perms(0755));
    WriteFile(folder / "yf.txt", "ciphertext");
    std::filesystem::permissions(folder / "yf.txt", std::filesystem::perms(0444));
    EXPECT_EQ(RunInChild([&] {
                  if (!DropPrivileges()) {
                      return 2;
                  }
                  InputFile in(folder / "yf.txt");
                  std::uint8_t buffer[32];
                  if (in.Read(buffer, sizeof buffer) != 10 || in.RegularFileSize() != 10u) {
                      return 3;
                  }
                  return ReadWholeFile(folder / "yf.txt", 100) == "ciphertext" ? 0 : 4;
              }),
              0);
}

// ---- ReadWholeFile ----

TEST(ReadWholeFile, RefusesAFileOverTheLimitHavingReadAtMostOneByteMore) {
    TempFolder folder;
    WriteFile(folder / "ten", "0123456789");
    EXPECT_EQ(ReadWholeFile(folder / "ten", 10), "0123456789");
    EXPECT_EQ(ReadWholeFile(folder / "ten", 11), "0123456789");
    EXPECT_EQ(ReadWholeFile(folder / "ten", 9), std::nullopt);
    WriteFile(folder / "empty", "");
    EXPECT_EQ(ReadWholeFile(folder / "empty", 0), "");

    // A pipe has no size to look at: the limit is found by reading.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "0123456789abcdefghij", 20), 20);
    ::close(fds[1]);
    InputFile in("/dev/fd/" + std::to_string(fds[0]));
    ::close(fds[0]);
    EXPECT_EQ(ReadWholeFile(in, 5), std::nullopt);
    std::uint8_t rest[32];
    EXPECT_EQ(in.Read(rest, sizeof rest), 14u);  // 6 read: the limit and one byte more
}

// ---- AtomicFile ----

TEST(AtomicFile, CommitReplacesTheFileAndKeepsItsPermissionBits) {
    TempFolder folder;
    const auto target = folder / "xf.txt";
    WriteFile(target, "old contents, longer than the new");
    ::chmod(target.c_str(), 0640);

    AtomicFile out(target);
    out.Write("new ");
    out.Write(std::string("\0\x1a\xff", 3));
    // The bytes go to a hidden file beside the target until the commit.
    auto names = folder.Names();
    ASSERT_EQ(names.size(), 2u);
    names.erase("xf.txt");
    EXPECT_TRUE(names.begin()->starts_with(".xf.txt.")) << *names.begin();
    EXPECT_EQ(ReadFile(target), "old contents, longer than the new");

    out.Commit();
    EXPECT_EQ(ReadFile(target), std::string("new \0\x1a\xff", 7));
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"xf.txt"});
}

// Pieces written at their offsets by several threads, in any order, after the size was set;
// Write then goes on after the furthest byte, not at the start.
TEST(AtomicFile, WritesAtOffsetsFromSeveralThreadsThenAppendsAfterTheFurthest) {
    TempFolder folder;
    const auto target = folder / "yf.txt";
    const std::string bytes = RandomBytes(3 * 100000);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    {
        AtomicFile out(target);
        ASSERT_TRUE(out.WritesAt());
        out.Resize(bytes.size());
        std::vector<std::thread> writers;
        for (std::size_t piece : {2, 0, 1}) {
            writers.emplace_back(
                [&, piece] { out.WriteAt(data + piece * 100000, 100000, piece * 100000); });
        }
        for (std::thread& writer : writers) {
            writer.join();
        }
        out.Write("tail");
        out.Commit();
    }
    EXPECT_EQ(ReadFile(target), bytes + "tail");
}

TEST(AtomicFile, ANewFileGetsTheUsualBitsLessTheUmask) {
    TempFolder folder;
    ScopedUmask mask(027);
    WriteWholeFile(folder / "yf.txt", "abc");
    EXPECT_EQ(ReadFile(folder / "yf.txt"), "abc");
    EXPECT_EQ(ModeOf(folder / "yf.txt"), 0640u);
}

TEST(AtomicFile, WithoutCommitTheOldFileStaysAndNoTemporaryIsLeft) {
    TempFolder folder;
    WriteFile(folder / "xf.txt", "good");
    {
        AtomicFile out(folder / "xf.txt");
        out.Write("half-writ");
    }
    {
        AtomicFile out(folder / "zf.txt");  // no old file: none appears
        out.Write("x");
    }
    EXPECT_EQ(ReadFile(folder / "xf.txt"), "good");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"xf.txt"});
}

TEST(AtomicFile, ReplacesASymbolicLinkWithoutWritingThroughIt) {
    TempFolder folder;
    TempFolder elsewhere;
    WriteFile(elsewhere / "precious", "keep me");
    std::filesystem::create_symlink(elsewhere / "precious", folder / "xf.txt");
    std::filesystem::create_symlink(elsewhere / "nowhere", folder / "yf.txt");  // dangling

    WriteWholeFile(folder / "xf.txt", "new");
    WriteWholeFile(folder / "yf.txt", "new too");

    EXPECT_FALSE(std::filesystem::is_symlink(folder / "xf.txt"));
    EXPECT_EQ(ReadFile(folder / "xf.txt"), "new");
    EXPECT_EQ(ReadFile(folder / "yf.txt"), "new too");
    EXPECT_EQ(ReadFile(elsewhere / "precious"), "keep me");
    EXPECT_EQ(elsewhere.Names(), std::set<std::string>{"precious"});
}

TEST(AtomicFile, ATargetThatCannotBeCreatedFailsBeforeAnythingIsWritten) {
    TempFolder folder;
    WriteFile(folder / "plain", "x");
    std::filesystem::create_directory(folder / "xf.txt");
    const struct {
        std::filesystem::path path;
        const char* text;
    } cases[] = {
        {folder / "plain" / "xf.txt", "Invalid filename"},  // its folder is a regular file
        {folder / "no-folder" / "xf.txt", "File not found"},
        {folder / "xf.txt", "File access denied"},  // a folder stands at the name
        {"/proc/xf.txt", "File not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            AtomicFile out(c.path);
            ADD_FAILURE() << "created";
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), c.text);
            EXPECT_EQ(e.Path(), c.path);
        }
    }
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"plain", "xf.txt"}));
}

TEST(AtomicFile, AFolderThatCannotBeWrittenIsAccessDeniedAndTheOldFileStays) {
    TempFolder folder;
    WriteFile(folder / "xf.txt", "old");
    ::chmod((folder / "xf.txt").c_str(), 0666);  // the file itself is writable: no matter
    std::filesystem::permissions(folder.Path(), std::filesystem::perms(0555));
    EXPECT_EQ(RunInChild([&] {
                  if (!DropPrivileges()) {
                      return 2;
                  }
                  try {
                      AtomicFile out(folder / "xf.txt");
                      return 3;
                  } catch (const IoError& e) {
                      return std::string(e.what()) == "File access denied" ? 0 : 4;
                  }
              }),
              0);
    EXPECT_EQ(ReadFile(folder / "xf.txt"), "old");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"xf.txt"});
}

TEST(AtomicFile, AFullDiskIsDiskFullTheFileIsNeverCommittedAndTheOldFileStays) {
    TempFolder folder;
    WriteFile(folder / "yf.txt", "old ciphertext");
    // A child whose files may not grow past 4 KiB: the write stores part, then fails.
    EXPECT_EQ(RunInChild([&] {
                  std::signal(SIGXFSZ, SIG_IGN);
                  struct rlimit limit = {4096, 4096};
                  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                      return 2;
                  }
                  AtomicFile out(folder / "yf.txt");
                  try {
                      out.Write(std::string(10000, 'c'));
                      return 3;
                  } catch (const IoError& e) {
                      if (std::string(e.what()) != "Disk full") {
                          return 4;
                      }
                  }
                  try {
                      out.Commit();  // an incomplete file must not take the old one's place
                      return 5;
                  } catch (const IoError& e) {
                      return std::string(e.what()) == "Disk full" ? 0 : 6;
                  }
              }),
              0);
    EXPECT_EQ(ReadFile(folder / "yf.txt"), "old ciphertext");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"yf.txt"});
}

// ---- StandardOutput ----

TEST(StandardOutput, WritesEverythingAndReportsAFullDevice) {
    TempFolder folder;
    const auto captured = folder / "out";
    EXPECT_EQ(RunInChild([&] {
                  int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                  if (fd < 0 || ::dup2(fd, 1) < 0) {
                      return 2;
                  }
                  StandardOutput out;
                  out.Write(std::string(100000, 'o'));
                  out.Write("!");
                  return out.Path() == "-" ? 0 : 3;
              }),
              0);
    EXPECT_EQ(ReadFile(captured), std::string(100000, 'o') + "!");

    EXPECT_EQ(RunInChild([] {
                  int fd = ::open("/dev/full", O_WRONLY);
                  if (fd < 0 || ::dup2(fd, 1) < 0) {
                      return 2;
                  }
                  try {
                      StandardOutput().Write("anything");
                      return 3;
                  } catch (const IoError& e) {
                      return std::string(e.what()) == "Disk full" && e.Path() == "-" ? 0 : 4;
                  }
              }),
              0);
}

}  // namespace
}  // namespace jiami::test
