// SPDX-License-Identifier: MIT
// What jiami-cli's OUT may be, and what each kind receives: a regular file (or none) is
// replaced atomically; a symbolic link leads to what it names, which is then treated as its own
// kind and the link kept; a FIFO, a socket, a device or an open descriptor is written straight
// into, and nothing is created beside it.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cipher/cipher.h"
#include "cipher/process_wide.h"
#include "cli_runner.h"

namespace jiami::test {
namespace {

std::string Encrypted(std::string bytes) {
    BuildCipherTables();
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    EncryptBlocks(data, data, bytes.size() / BlockSize, 0);
    return bytes;
}

// Each name in `folder` with its kind: "f" and the permission bits for a regular file, "l"
// for a link, "p" a FIFO, "s" a socket, "c" and the device numbers for a character device.
std::string Kinds(const std::filesystem::path& folder) {
    std::string kinds;
    for (const std::string& name : Names(folder)) {
        struct stat st;
        if (::lstat((folder / name).c_str(), &st) != 0) {
            continue;
        }
        char kind[32];
        if (S_ISREG(st.st_mode)) {
            std::snprintf(kind, sizeof kind, "f%04o", st.st_mode & 07777);
        } else if (S_ISCHR(st.st_mode)) {
            std::snprintf(kind, sizeof kind, "c%u,%u", major(st.st_rdev), minor(st.st_rdev));
        } else {
            std::snprintf(kind, sizeof kind, "%s",
                          S_ISLNK(st.st_mode)    ? "l"
                          : S_ISFIFO(st.st_mode) ? "p"
                          : S_ISSOCK(st.st_mode) ? "s"
                                                 : "?");
        }
        kinds += (kinds.empty() ? "" : " ") + name + ":" + kind;
    }
    return kinds;
}

// All that can be read now from `fd`, which is non-blocking or whose writer has gone.
std::string Drain(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// A FIFO with a reader waiting; the reader's bytes come from the returned collector.
std::function<std::string(const CliRun&)> FifoWithReader(const std::filesystem::path& fifo) {
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(reader, 0);
    return [reader](const CliRun&) { return Drain(reader); };
}

// A listening socket; the collector reads the first connection made to it.
std::function<std::string(const CliRun&)> ListeningSocket(const std::filesystem::path& path) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener, 4), 0);
    return [listener](const CliRun&) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        ::close(listener);
        return connection >= 0 ? Drain(connection) : std::string("no connection");
    };
}

using OutputKindsTest = CliTest;

TEST_F(OutputKindsTest, EachKindOfOutGetsTheCiphertextAndKeepsWhatStandsThere) {
    const std::string plaintext = RandomBytes(8000, 14);
    const std::string ciphertext = Encrypted(plaintext);
    const mode_t oldMask = ::umask(027);  // the child's: a new file is 0640

    using Collector = std::function<std::string(const CliRun&)>;
    struct Row {
        const char* name;
        std::string out;
        // Makes what stands at OUT in `folder`; returns what collects the bytes it receives.
        std::function<Collector(const std::filesystem::path& folder)> make;
        std::string bytes;                      // what the collector must find
        std::string kinds;                      // the folder afterwards
        std::optional<std::string> appendTo{};  // standard output appended to this file
    };
    const auto readBack = [](std::filesystem::path path) {
        return [path](const CliRun&) { return ReadFile(path); };
    };
    const std::vector<Row> rows = {
        {"a regular file, replaced with its bits", "out",
         [&](const std::filesystem::path& f) {
             WriteFile(f / "out", "an older, longer output than the new one ...");
             ::chmod((f / "out").c_str(), 0604);
             return Collector(readBack(f / "out"));
         },
         ciphertext, "in:f0640 out:f0604"},
        {"no file yet", "new",
         [&](const std::filesystem::path& f) { return Collector(readBack(f / "new")); }, ciphertext,
         "in:f0640 new:f0640"},
        {"a link to a regular file: followed, the link kept", "link",
         [&](const std::filesystem::path& f) {
             WriteFile(f / "target", "old");
             ::chmod((f / "target").c_str(), 0600);
             std::filesystem::create_symlink("target", f / "link");
             return Collector(readBack(f / "target"));
         },
         ciphertext, "in:f0640 link:l target:f0600"},
        {"a dangling link: its target is created", "link",
         [&](const std::filesystem::path& f) {
             std::filesystem::create_symlink("target", f / "link");
             return Collector(readBack(f / "target"));
         },
         ciphertext, "in:f0640 link:l target:f0640"},
        {"a link to a FIFO with a reader", "link",
         [&](const std::filesystem::path& f) {
             std::filesystem::create_symlink("fifo", f / "link");
             return FifoWithReader(f / "fifo");
         },
         ciphertext, "fifo:p in:f0640 link:l"},
        {"a FIFO with a reader", "fifo",
         [&](const std::filesystem::path& f) { return FifoWithReader(f / "fifo"); }, ciphertext,
         "fifo:p in:f0640"},
        {"a listening socket", "sock",
         [&](const std::filesystem::path& f) { return ListeningSocket(f / "sock"); }, ciphertext,
         "in:f0640 sock:s"},
        {"standard output, a pipe, as /dev/fd/1", "/dev/fd/1",
         [&](const std::filesystem::path&) {
             return Collector([](const CliRun& run) { return run.out; });
         },
         ciphertext, "in:f0640"},
        {"standard output appending to a file, as /dev/fd/1", "/dev/fd/1",
         [&](const std::filesystem::path& f) {
             WriteFile(f / "log", "earlier lines\n");
             return Collector(readBack(f / "log"));
         },
         "earlier lines\n" + ciphertext, "in:f0640 log:f0640", "log"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const std::filesystem::path folder = Path("case " + std::to_string(i));
        std::filesystem::create_directory(folder);
        WriteFile(folder / "in", plaintext);
        ::chmod((folder / "in").c_str(), 0640);
        const Collector collect = row.make(folder);
        struct stat before {};
        if (row.appendTo) {
            ::stat((folder / *row.appendTo).c_str(), &before);
        }
        CliCall call{{"encrypt", "in", row.out}};
        call.cwd = folder;
        if (row.appendTo) {
            call.stdoutFile = folder / *row.appendTo;
        }
        const CliRun run = Run(call);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(collect(run) == row.bytes) << "the wrong bytes arrived";
        EXPECT_EQ(Kinds(folder), row.kinds);
        if (row.appendTo) {
            struct stat after {};
            ::stat((folder / *row.appendTo).c_str(), &after);
            EXPECT_EQ(after.st_ino, before.st_ino) << "written through, not replaced";
        }
    }
    ::umask(oldMask);
}

// A copy of the null device made in the test's folder: written into and left a device, where
// today's rule would have replaced it with a regular file.
TEST_F(OutputKindsTest, ACharacterDeviceIsWrittenIntoAndStaysADevice) {
    if (::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "mknod is not allowed here: " << std::strerror(errno);
    }
    const int probe = ::open(Path("null").c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) {
        GTEST_SKIP() << "devices cannot be opened in this folder (nodev): " << std::strerror(errno);
    }
    ::close(probe);
    WriteFile(Path("in"), RandomBytes(8000, 15));
    const CliRun run = Run({"encrypt", "in", "null"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(Path("null")), "");
    const std::string kinds = Kinds(dir_);
    EXPECT_NE(kinds.find("null:c1,3"), std::string::npos) << kinds;
    EXPECT_EQ(Names(), (std::vector<std::string>{"in", "null"}));
}

}  // namespace
}  // namespace jiami::test
