// SPDX-License-Identifier: MIT
// The temporary files of jiami-cli patterns: another user watching a shared temporary folder
// opens none of them at any moment, and an endless input stops before the folder's file system
// is full, with "Disk full" saying why, with or without --mode.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "commands/temporary_files.h"
#include "fault_support.h"

namespace jiami::faults {
namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

// TMPDIR for the children started while it lives.
class TemporaryFolderSet {
  public:
    explicit TemporaryFolderSet(const std::filesystem::path& folder) {
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    TemporaryFolderSet(const TemporaryFolderSet&) = delete;
    TemporaryFolderSet& operator=(const TemporaryFolderSet&) = delete;
    ~TemporaryFolderSet() { ::unsetenv("TMPDIR"); }
};

// Another user (nobody) who tries to open every name that appears in `folder`, as it appears
// and by listing the folder over and over; it writes one byte to a pipe for each file it
// could open.
class Watcher {
  public:
    explicit Watcher(const std::filesystem::path& folder) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            ::_exit(Watch(folder, fds[1]));
        }
        ::close(fds[1]);
        opened_ = fds[0];
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    ~Watcher() {
        Stop();
        ::close(opened_);
    }

    // Waits up to `seconds` for the watcher to have opened `count` files in all.
    bool WaitForOpened(std::size_t count, int seconds) {
        for (int i = 0; i < seconds * 100 && seen_ < count; ++i) {
            pollfd p{opened_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char byte;
                seen_ += ::read(opened_, &byte, 1) == 1 ? 1 : 0;
            }
        }
        return seen_ >= count;
    }

    // Stops it; returns the files it opened in all, or -1 when it could not watch as nobody.
    long Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            failed_ = WIFEXITED(status);  // it watches until killed
            pid_ = -1;
            char bytes[256];
            ssize_t got;
            ::fcntl(opened_, F_SETFL, O_NONBLOCK);
            while ((got = ::read(opened_, bytes, sizeof bytes)) > 0) {
                seen_ += static_cast<std::size_t>(got);
            }
        }
        return failed_ ? -1 : static_cast<long>(seen_);
    }

  private:
    static int Watch(const std::filesystem::path& folder, int report) {
        if (!test::DropPrivileges()) {
            return 1;
        }
        const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (events < 0 || ::inotify_add_watch(events, folder.c_str(), IN_CREATE) < 0) {
            return 2;
        }
        std::set<std::string> read;
        const auto tryOpen = [&](const std::string& name) {
            if (name.empty() || name == "." || name == ".." || read.contains(name)) {
                return;
            }
            const int fd = ::open((folder / name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                read.insert(name);
                ::close(fd);
                (void)::write(report, "o", 1);
            }
        };
        for (;;) {
            alignas(inotify_event) char buffer[4096];
            ssize_t got;
            while ((got = ::read(events, buffer, sizeof buffer)) > 0) {
                for (char* p = buffer; p < buffer + got;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(p);
                    if (e->len > 0) {
                        tryOpen(e->name);
                    }
                    p += sizeof(inotify_event) + e->len;
                }
            }
            if (DIR* dir = ::opendir(folder.c_str())) {
                while (const dirent* entry = ::readdir(dir)) {
                    tryOpen(entry->d_name);
                }
                ::closedir(dir);
            }
        }
    }

    pid_t pid_ = -1;
    int opened_ = -1;
    std::size_t seen_ = 0;
    bool failed_ = false;
};

// Whether the file system of `folder` makes files without a name.
bool HasNamelessFiles(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// The names made in `folder` while it lives, seen by this process.
class NamesMade {
  public:
    explicit NamesMade(const std::filesystem::path& folder)
        : events_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(events_, folder.c_str(), IN_CREATE);
    }
    NamesMade(const NamesMade&) = delete;
    NamesMade& operator=(const NamesMade&) = delete;
    ~NamesMade() { ::close(events_); }

    std::size_t Count() {
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = ::read(events_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                count_ += e->len > 0 ? 1 : 0;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return count_;
    }

  private:
    int events_;
    std::size_t count_ = 0;
};

// A plaintext file of mode 0600 in a folder of its owner's, its patterns counted with a shared
// temporary folder (mode 1777, as /tmp) that another user watches: that user opens nothing, as
// plain patterns and with --mode, though the files hold two and four times the input. A file
// made the careless way (0644) shows that the watcher would have opened one.
TEST(TemporaryFiles, NoOtherUserOpensOneWhilePatternsRuns) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user to watch needs root to become nobody";
    }
    ScratchFolder scratch;
    const std::filesystem::path shared = scratch / "tmp";
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const std::filesystem::path own = scratch / "own";
    std::filesystem::create_directory(own);
    ::chmod(own.c_str(), 0700);
    // Beyond the 4 Mi blocks kept in memory, with repeats for the count to find.
    std::string plain = RandomBytes(36 * MiB);
    plain.replace(8 * MiB, 1 * MiB, plain.substr(0, 1 * MiB));
    WriteFile(own / "plain.txt", plain);
    ::chmod((own / "plain.txt").c_str(), 0600);
    const bool nameless = HasNamelessFiles(shared);

    const std::vector<std::vector<std::string>> runs = {
        {"patterns", "--json", (own / "plain.txt").string()},
        {"patterns", "--json", "--mode", "chained", (own / "plain.txt").string()},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args[2]);
        Watcher watcher(shared);
        WriteFile(shared / "careless", "plaintext");
        ::chmod((shared / "careless").c_str(), 0644);
        ASSERT_TRUE(watcher.WaitForOpened(1, 20)) << "the watcher opens nothing at all";
        std::filesystem::remove(shared / "careless");

        NamesMade names(shared);
        const TemporaryFolderSet tmpdir(shared);
        const CliRun run = RunCli({args, scratch.Path()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("\"repeatedBlocks\""), std::string::npos) << run.out;
        EXPECT_EQ(watcher.Stop(), 1) << "another user opened a temporary file";
        if (nameless) {
            EXPECT_EQ(names.Count(), 0u) << "a temporary file had a name";
        }
        EXPECT_TRUE(Names(shared).empty());
    }
}

// An endless input (a zero device of the test's own) and a temporary folder on a small disk:
// patterns stops with "Disk full", naming the folder and that it leaves the last part of its
// file system free, and nothing is left in the folder. With --mode the same.
TEST(TemporaryFiles, AnEndlessInputStopsBeforeTheTemporaryFolderIsFull) {
    ScratchFolder scratch;
    const std::filesystem::path zero = scratch / "zero";
    if (!test::MakeDeviceCopy(zero, test::ZeroDevice)) {
        GTEST_SKIP() << "no device nodes may be made here";
    }
    const std::filesystem::path disk = scratch / "disk";
    std::filesystem::create_directory(disk);
    const std::vector<std::vector<std::string>> runs = {
        {"patterns", zero.string()},
        {"patterns", "--mode", "fixed", zero.string()},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args[1]);
        const ChildResult child = InChild(
            [&] { return MountSmallDisk(disk, 64 * MiB); },
            [&] {
                const TemporaryFolderSet tmpdir(disk);
                const CliRun run = RunCli({args, scratch.Path()});
                std::string report = "status " + std::to_string(run.status) + "\n" + run.err;
                for (const std::string& name : Names(disk)) {
                    report += " " + name;
                }
                return report;
            });
        if (child.status == 77) {
            GTEST_SKIP() << "no mounts in this sandbox";
        }
        ASSERT_EQ(child.status, 0) << child.report;
        EXPECT_EQ(child.report, "status 1\njiami-cli: " + disk.string() +
                                    ": Disk full (the last 5% of its file system is left free "
                                    "for others)\n");
    }
}

}  // namespace
}  // namespace jiami::faults
