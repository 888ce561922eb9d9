// SPDX-License-Identifier: MIT
// The drive folder's lock: a file of the user's own, in a folder no one else may enter, named
// after the drive folder, so that two programs of one user sharing a folder take turns and no
// one else can hold them up.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/drive_lock.h"
#include "commands/errors.h"
#include "support/child_process.h"
#include "support/test_files.h"

namespace jiami::test {
namespace {

// Uses lstat so that a symbolic link reports itself and not its target. A failing lstat of any
// kind gives "missing", so an absent file shows up as a plain mismatch in the comparisons below.
std::string ModeOf(const std::filesystem::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        return "missing";
    }
    // The mask leaves at most four octal digits, so the text and its terminator fit in 8 bytes.
    // There is no leading zero: 0700 reads as "700".
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode & 07777));
    return mode;
}

// Throws where a gtest assertion would be of no use: the row preparations that call it run in a
// child process, and a failure recorded there does not reach the parent's results.
void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
}

// The process's XDG_RUNTIME_DIR made a fresh folder of its own while the object lives.
class RuntimeFolder {
  public:
    RuntimeFolder() {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // The old value is copied before setenv below, because the pointer from getenv may no
        // longer be valid once the variable changes.
        if (old != nullptr) {
            old_ = old;
        }
        ::setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
    }
    // The destructor body runs before the members are destroyed, so the variable has its earlier
    // state back before folder_ goes away.
    ~RuntimeFolder() {
        if (old_) {
            ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }
    const std::filesystem::path& Path() const { return folder_.Path(); }

  private:
    TempFolder folder_;
    // Empty when the variable was not set at all, which differs from set to an empty string: the
    // first is undone with unsetenv, the second with setenv.
    std::optional<std::string> old_;
};

TEST(DriveLockFile, IsTheUsersOwnAndOneForEachFolder) {
    RuntimeFolder runtime;
    TempFolder scratch;
    std::filesystem::create_directory(scratch / "drive");
    std::filesystem::create_directory(scratch / "other");
    std::filesystem::create_directory_symlink(scratch / "drive", scratch / "link");

    // Asking for the name also creates the file and its "jiami" folder; the mode checks below
    // would otherwise read "missing".
    const std::filesystem::path lockFile = DriveLockFile(scratch / "drive").value();
    EXPECT_EQ(lockFile.parent_path(), runtime.Path() / "jiami");
    EXPECT_EQ(ModeOf(runtime.Path() / "jiami"), "700");
    EXPECT_EQ(ModeOf(lockFile), "600");
    // The same folder by any name has the same lock; another folder has its own.
    EXPECT_EQ(DriveLockFile(scratch / "link"), lockFile);
    EXPECT_EQ(DriveLockFile(scratch / "drive" / "."), lockFile);
    EXPECT_NE(DriveLockFile(scratch / "other"), lockFile);
    // Nothing is added to the drive folder.
    EXPECT_EQ(Names(scratch / "drive"), std::vector<std::string>{});
}

TEST(DriveLockFile, NoneForAFolderThatIsNotThere) {
    RuntimeFolder runtime;
    TempFolder scratch;
    WriteFile(scratch / "file", "");
    // One name does not exist and the other exists but is a regular file. Both must give an empty
    // result and not an exception.
    for (const char* name : {"missing", "file"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DriveLockFile(scratch / name), std::nullopt);
        // The command runs unlocked and reports the folder's own error.
        EXPECT_TRUE(DriveLock::TryTake(scratch / name).has_value());
        EXPECT_TRUE(DriveLock::TryTake(scratch / name).has_value());
    }
}

// The lock is handed along through `first`, which holds it at the start of each wait below. Every
// wait therefore has a real holder to wait for, and `told` shows whether and how often the
// callback ran.
TEST(DriveLock, TakesTurnsAndSaysWhenItWaits) {
    RuntimeFolder runtime;
    TempFolder drive;
    const std::filesystem::path lockFile = DriveLockFile(drive.Path()).value();
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> told;
    const DriveLock::Waiting tell = [&](const std::filesystem::path& folder,
                                        const std::filesystem::path& file) {
        told.emplace_back(folder, file);
    };

    std::optional<DriveLock> first = DriveLock::TryTake(drive.Path());
    ASSERT_TRUE(first.has_value());
    // The second attempt comes from the same process and must still fail. A lock owned by the
    // process as a whole, such as a POSIX fcntl record lock, would not by itself conflict here.
    EXPECT_FALSE(DriveLock::TryTake(drive.Path()).has_value());

    // A wait that is stopped gives up, having said once what it waited for.
    {
        std::stop_source stop;
        // The delay gives Take time to start waiting before the stop is requested. The thread uses
        // `stop` by reference, so it is joined before that leaves scope.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stop.request_stop();
        });
        EXPECT_FALSE(DriveLock::Take(drive.Path(), stop.get_token(), tell).has_value());
        stopper.join();
        // Comparing the whole list checks the count as well as the content: a callback repeated on
        // each retry would add further pairs and fail.
        EXPECT_EQ(told, (decltype(told){{drive.Path(), lockFile}}));
    }

    // A wait, stoppable or not, ends once the other lets go.
    for (const bool stoppable : {true, false}) {
        SCOPED_TRACE(stoppable ? "stoppable" : "blocking");
        told.clear();
        std::atomic<bool> released = false;
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            released = true;
            first.reset();
        });
        std::optional<DriveLock> second;
        if (stoppable) {
            // Nobody requests a stop on this source. Its token only selects the stoppable wait,
            // which here has to end by getting the lock.
            std::stop_source stop;
            second = DriveLock::Take(drive.Path(), stop.get_token(), tell);
        } else {
            // The constructor without a token waits until it has the lock, so there is no empty
            // result to handle.
            second.emplace(drive.Path(), tell);
        }
        // Joined before `first` is assigned below, since the other thread resets that same object,
        // and before the ASSERT, whose early return would destroy a joinable thread and end the
        // process.
        other.join();
        EXPECT_TRUE(released) << "took the lock while the other held it";
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(told, (decltype(told){{drive.Path(), lockFile}}));
        EXPECT_FALSE(DriveLock::TryTake(drive.Path()).has_value());
        // Moving leaves `second` holding a moved-from DriveLock that is destroyed at the end of
        // the pass. That must not release the lock, or the next pass would have nothing to wait
        // for and `told` would stay empty.
        first = std::move(second);
    }
    first.reset();
    told.clear();
    { const DriveLock free(drive.Path(), tell); }
    EXPECT_TRUE(told.empty()) << "said it waits for a lock no one held";
}

// Where the lock folder goes without a usable XDG_RUNTIME_DIR, and the folders it refuses: in a
// child with /tmp and /run of its own (fresh file systems in a mount namespace), HOME in /tmp.
// Without a runtime folder it goes to the user's cache folder, which no other user may write in:
// a /tmp/jiami-UID that another user made first stops nothing.
TEST(DriveLockFile, FallsBackToAFolderOfTheUsersOwnAndRefusesAnyOther) {
    const std::string uid = std::to_string(::geteuid());
    const std::string cacheFolder = "/tmp/home/.cache/jiami";
    const std::string refused =
        ": not a folder of this user's own closed to others, so the drive folder's lock cannot "
        "be kept there";
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string expected;  // the lock file's folder and its mode, or the error
    } rows[] = {
        {"no runtime folder", [] {}, cacheFolder + " 700"},
        {"no runtime folder, /tmp/jiami-UID another user's",
         [uid] {
             const std::string taken = "/tmp/jiami-" + uid;
             ::mkdir(taken.c_str(), 0777);
             Check(::chown(taken.c_str(), 65534, 65534) == 0, "chown");
         },
         cacheFolder + " 700"},
        {"no runtime folder, XDG_CACHE_HOME",
         [] {
             ::mkdir("/tmp/cache", 0700);
             ::setenv("XDG_CACHE_HOME", "/tmp/cache", 1);
         },
         "/tmp/cache/jiami 700"},
        {"no runtime folder, no ~/.cache yet",
         [] { Check(::rmdir("/tmp/home/.cache") == 0, "rmdir"); }, cacheFolder + " 700"},
        {"XDG_RUNTIME_DIR of the user's own",
         [] {
             ::mkdir("/tmp/rt", 0700);
             ::setenv("XDG_RUNTIME_DIR", "/tmp/rt", 1);
         },
         "/tmp/rt/jiami 700"},
        {"XDG_RUNTIME_DIR open to others",
         [] {
             ::mkdir("/tmp/rt", 0755);
             ::setenv("XDG_RUNTIME_DIR", "/tmp/rt", 1);
         },
         cacheFolder + " 700"},
        {"XDG_RUNTIME_DIR relative",
         [] {
             ::mkdir("/tmp/rt", 0700);
             Check(::chdir("/tmp") == 0, "chdir");
             ::setenv("XDG_RUNTIME_DIR", "rt", 1);
         },
         cacheFolder + " 700"},
        {"the session's runtime folder without XDG_RUNTIME_DIR",
         [uid] {
             ::mkdir("/run/user", 0755);
             ::mkdir(("/run/user/" + uid).c_str(), 0700);
         },
         "/run/user/" + uid + "/jiami 700"},
        {"its jiami folder open to others",
         [] {
             ::mkdir("/tmp/rt", 0700);
             ::mkdir("/tmp/rt/jiami", 0700);
             ::chmod("/tmp/rt/jiami", 0755);
             ::setenv("XDG_RUNTIME_DIR", "/tmp/rt", 1);
         },
         "error: /tmp/rt/jiami" + refused},
        {"the cache's jiami folder open to others",
         [cacheFolder] {
             ::mkdir(cacheFolder.c_str(), 0700);
             ::chmod(cacheFolder.c_str(), 0777);
         },
         "error: " + cacheFolder + refused},
        {"the cache folder another user may write in", [] { ::chmod("/tmp/home/.cache", 0777); },
         "error: /tmp/home/.cache" + refused},
        {"the cache folder another user's",
         [] { Check(::chown("/tmp/home/.cache", 65534, 65534) == 0, "chown"); },
         "error: /tmp/home/.cache" + refused},
        {"the cache's jiami folder a link to the user's own",
         [cacheFolder] {
             ::mkdir("/tmp/mine", 0700);
             Check(::symlink("/tmp/mine", cacheFolder.c_str()) == 0, "symlink");
         },
         "error: " + cacheFolder + refused},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ChildResult result = InChild(
            [] {
                return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                       ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       ::mount("jiami-test", "/tmp", "tmpfs", 0, "mode=1777") == 0 &&
                       ::mount("jiami-test", "/run", "tmpfs", 0, "mode=755") == 0;
            },
            [&] {
                ::unsetenv("XDG_RUNTIME_DIR");
                ::unsetenv("XDG_CACHE_HOME");
                ::mkdir("/tmp/home", 0700);
                ::mkdir("/tmp/home/.cache", 0700);
                ::setenv("HOME", "/tmp/home", 1);
                ::mkdir("/tmp/drive", 0755);
                row.prepare();
                try {
                    const std::filesystem::path file = DriveLockFile("/tmp/drive").value();
                    return file.parent_path().string() + " " + ModeOf(file.parent_path());
                } catch (const Error& e) {
                    return std::string("error: ") + e.what();
                }
            });
        if (result.status == 77) {
            GTEST_SKIP() << "needs root and a mount namespace of its own";
        }
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.report, row.expected);
    }
}

}  // namespace
}  // namespace jiami::test
