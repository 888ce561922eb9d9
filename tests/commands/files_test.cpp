// SPDX-License-Identifier: MIT
#include "commands/files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/errors.h"
#include "support/anonymous_files.h"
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

// An input of the drive folder that is not a regular file is refused at once: a FIFO with no
// writer must not hold the program up, nor a device feed it.
TEST(InputFile, OfTheDriveFolderMustBeARegularFileAndNeverWaits) {
    TempFolder folder;
    WriteFile(folder / "plain", "x");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (folder / "sock").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::vector<std::filesystem::path> refused = {folder / "fifo", folder / "sock", folder.Path()};
    if (::mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        refused.push_back(folder / "null");
    }
    for (const auto& path : refused) {
        SCOPED_TRACE(path);
        try {
            InputFile in(path, InputFile::Accept::RegularFile);
            ADD_FAILURE() << "opened";
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), "File access denied");
            EXPECT_EQ(e.Path(), path);
        }
        EXPECT_THROW(ReadWholeFile(path, 100, InputFile::Accept::RegularFile), IoError);
    }
    ::close(sock);
    InputFile in(folder / "plain", InputFile::Accept::RegularFile);
    std::uint8_t byte = 0;
    EXPECT_EQ(in.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'x');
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

// Replaces xf.txt (mode 0640) in `folder`; returns what went wrong, "" when nothing did. While
// it is written the new content is the owner's only, named only when it is not anonymous, and
// the old file is untouched.
std::string ReplaceAndDescribe(const std::filesystem::path& folder, bool anonymous) {
    const auto target = folder / "xf.txt";
    WriteFile(target, "old contents, longer than the new");
    ::chmod(target.c_str(), 0640);
    std::string wrong;
    const auto expect = [&wrong](bool ok, const std::string& what) {
        if (!ok) {
            wrong += what + "; ";
        }
    };

    AtomicFile out(target);
    out.Write("new ");
    out.Write(std::string("\0\x1a\xff", 3));
    expect(out.Anonymous() == anonymous, "anonymous is " + std::to_string(out.Anonymous()));
    const std::optional<OpenOutputFile> open = FindOpenOutput(::getpid(), folder);
    expect(open && open->mode == 0600 && open->size == 7 && open->anonymous == anonymous,
           "in progress: " + (open ? open->link + " mode " + std::to_string(open->mode) : "none"));
    const std::vector<std::string> names = Names(folder);
    expect(anonymous ? names == std::vector<std::string>{"xf.txt"}
                     : names.size() == 2 && names[0].starts_with(".xf.txt."),
           "folder holds " + std::to_string(names.size()) + " names, first " + names[0]);
    expect(ReadFile(target) == "old contents, longer than the new", "the old file changed");

    out.Commit();
    expect(ReadFile(target) == std::string("new \0\x1a\xff", 7), "wrong content");
    expect(ModeOf(target) == 0640u, "mode " + std::to_string(ModeOf(target)));
    expect(Names(folder) == std::vector<std::string>{"xf.txt"}, "a temporary file was left");
    return wrong;
}

TEST(AtomicFile, CommitReplacesTheFileAndKeepsItsPermissionBits) {
    {
        SCOPED_TRACE("anonymous");
        TempFolder folder;
        if (!HasAnonymousFiles(folder.Path())) {
            GTEST_SKIP() << "the test folder's file system has no anonymous files";
        }
        EXPECT_EQ(ReplaceAndDescribe(folder.Path(), true), "");
    }
    {
        SCOPED_TRACE("named, where the file system has no anonymous files");
        TempFolder folder;
        const ChildResult named =
            InChild(RefuseAnonymousFiles, [&] { return ReplaceAndDescribe(folder.Path(), false); });
        if (named.status == 77) {
            GTEST_SKIP() << "seccomp filters are not allowed here";
        }
        EXPECT_EQ(named.status, 0);
        EXPECT_EQ(named.report, "");
    }
}

// Where the kernel does not link an anonymous file by its descriptor alone, it is linked in
// through /proc/self/fd: at the target's own name when there is none, else beside it first.
TEST(AtomicFile, LinksAnAnonymousFileInThroughProcWhereTheKernelWillNotByDescriptor) {
    TempFolder folder;
    if (!HasAnonymousFiles(folder.Path())) {
        GTEST_SKIP() << "the test folder's file system has no anonymous files";
    }
    const ChildResult child = InChild(RefuseLinkingByDescriptor, [&] {
        std::string report;
        const int probe = ::open(folder.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (::linkat(probe, "", AT_FDCWD, (folder / "probe").c_str(), AT_EMPTY_PATH) == 0 ||
            errno != ENOENT) {
            report += "the filter did not refuse; ";
        }
        ::close(probe);
        WriteWholeFile(folder / "new.bin", "first");   // no file there yet
        WriteWholeFile(folder / "new.bin", "second");  // replacing it
        report += ReadFile(folder / "new.bin");
        return report;
    });
    if (child.status == 77) {
        GTEST_SKIP() << "seccomp filters are not allowed here";
    }
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.report, "second");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"new.bin"});
}

// Root replacing another user's file gives the new one that user's owner and group; a hard
// link to the old file keeps the old content, as for any file replaced by a rename.
TEST(AtomicFile, KeepsTheOwnerAndGroupAndAHardLinkKeepsTheOldContent) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    TempFolder folder;
    const auto target = folder / "out.bin";
    WriteFile(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::filesystem::create_hard_link(target, folder / "hard");

    WriteWholeFile(target, "new");

    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ReadFile(folder / "hard"), "old");
}

// Several threads may fill the new file at their own offsets, its size set first; Write then
// goes on after the furthest byte, not at the file's own position (still 0).
TEST(AtomicFile, WritesAtOffsetsInAnyOrderThenAppendsAfterTheFurthest) {
    TempFolder folder;
    AtomicFile out(folder / "yf.txt");
    ASSERT_TRUE(out.WritesAt());
    const std::string bytes = RandomBytes(3 << 20, 21);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t third = bytes.size() / 3;
    out.Resize(bytes.size());
    {
        std::jthread last(
            [&] { out.WriteAt(data + 2 * third, bytes.size() - 2 * third, 2 * third); });
        std::jthread first([&] { out.WriteAt(data, third, 0); });
        out.WriteAt(data + third, third, third);
    }
    out.Write("tail");
    out.Commit();
    EXPECT_TRUE(ReadFile(folder / "yf.txt") == bytes + "tail");
    EXPECT_FALSE(StandardOutput().WritesAt());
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

// ---- OpenOutput ----

TEST(OpenOutput, NamesThatLeadNowhereFailAndNameTheFileAsGiven) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_symlink("sub", folder / "to-folder");
    std::filesystem::create_symlink("loop", folder / "loop");
    std::filesystem::create_symlink("missing/out", folder / "to-nowhere");
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const std::string readEnd = "/dev/fd/" + std::to_string(fds[0]);
    const struct {
        std::filesystem::path path;
        std::string text;
    } cases[] = {
        {"", "File not found"},
        {folder / "to-folder", "File access denied"},
        {folder / "loop", "I/O error 40: " + SystemMessage(ELOOP)},
        {folder / "to-nowhere", "File not found"},  // the link's folder is missing
        {"/dev/fd/999", "File not found"},          // no such descriptor is open
        {readEnd, "File access denied"},            // open for reading only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            OpenOutput(c.path);
            ADD_FAILURE() << "opened";
        } catch (const IoError& e) {
            EXPECT_EQ(e.what(), c.text);
            EXPECT_EQ(e.Path(), c.path);
        }
    }
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(Names(folder.Path()),
              (std::vector<std::string>{"loop", "sub", "to-folder", "to-nowhere"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "sub"));
}

// The fixed names' rule: a link at the name is replaced, its target left alone.
TEST(OpenOutput, ReplacesALinkAtAFixedName) {
    TempFolder folder;
    WriteFile(folder / "precious", "keep me");
    std::filesystem::create_symlink("precious", folder / "yf.txt");
    std::unique_ptr<Output> out = OpenOutput(folder / "yf.txt", LinkAtName::Replace);
    out->Write("new");
    out->Commit();
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "yf.txt"));
    EXPECT_EQ(ReadFile(folder / "yf.txt"), "new");
    EXPECT_EQ(ReadFile(folder / "precious"), "keep me");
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

    // A copy of the full device, where device nodes may be made.
    const auto full = folder / "full";
    if (!MakeDeviceCopy(full, FullDevice)) {
        GTEST_SKIP() << "device nodes cannot be made here, so there is no full device to write to";
    }
    EXPECT_EQ(RunInChild([&] {
                  int fd = ::open(full.c_str(), O_WRONLY);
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
