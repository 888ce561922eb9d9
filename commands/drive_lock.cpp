// SPDX-License-Identifier: MIT
#include "commands/drive_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commands/errors.h"

namespace jiami {

namespace {

// How often a wait that can be stopped looks at the lock again.
constexpr std::chrono::milliseconds PollInterval(10);

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// Whether the open folder `fd` is this user's, with no access for anyone else.
bool IsPrivateFolder(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

int OpenFolder(int at, const char* name, int noFollow) {
    int fd;
    do {
        fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

[[noreturn]] void RaiseNotPrivate(const std::filesystem::path& folder) {
    throw Error(
        "not a folder of this user's own closed to others, so the drive folder's lock cannot be "
        "kept there",
        folder, FileInMessage::Prefix);
}

// Whether the open folder `fd` is this user's and no one else may write in it: another user
// can then make nothing in it, so a folder made in it stays the user's alone.
bool IsOwnFolder(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

// The user's home folder: HOME, else the account's entry; empty when there is none.
std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

// The user's cache folder: XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
std::filesystem::path CacheHome() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const std::filesystem::path home = HomeFolder();
    return home.empty() ? home : home / ".cache";
}

// The folder "name" in the open folder `at` (made, mode 0700, when missing), opened; raises
// when it cannot be made or is not the user's own closed to others.
Descriptor PrivateSubfolder(int at, const std::filesystem::path& shown, const char* name) {
    if (::mkdirat(at, name, 0700) != 0 && errno != EEXIST) {
        throw IoError(errno, shown);
    }
    Descriptor folder(OpenFolder(at, name, O_NOFOLLOW));
    if (folder.Get() < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
            RaiseNotPrivate(shown);
        }
        throw IoError(errno, shown);
    }
    if (!IsPrivateFolder(folder.Get())) {
        RaiseNotPrivate(shown);
    }
    return folder;
}

// The folder that holds the lock files, opened, and its name.
std::pair<Descriptor, std::filesystem::path> LockFolder() {
    const std::string uid = std::to_string(::geteuid());
    std::vector<std::filesystem::path> runtime;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') {
        runtime.emplace_back(xdg);
    }
    runtime.emplace_back("/run/user/" + uid);
    for (const std::filesystem::path& base : runtime) {
        // The runtime folder itself may be reached through a link; what counts is the folder.
        Descriptor folder(OpenFolder(AT_FDCWD, base.c_str(), 0));
        if (folder.Get() >= 0 && IsPrivateFolder(folder.Get())) {
            std::filesystem::path shown = base / "jiami";
            return {PrivateSubfolder(folder.Get(), shown, "jiami"), shown};
        }
    }
    // No runtime folder (root under CI, a cron job): the user's cache folder, which only the
    // user can write in, so that no other user can make the lock folder first. Made 0700 when
    // missing, as the XDG rules say.
    const std::filesystem::path cache = CacheHome();
    if (cache.empty()) {
        throw Error(
            "no runtime folder (XDG_RUNTIME_DIR) and no home folder to keep the drive "
            "folder's lock in");
    }
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) {
        throw IoError(errno, cache);
    }
    Descriptor folder(OpenFolder(AT_FDCWD, cache.c_str(), 0));
    if (folder.Get() < 0) {
        throw IoError(errno, cache);
    }
    if (!IsOwnFolder(folder.Get())) {
        RaiseNotPrivate(cache);
    }
    std::filesystem::path shown = cache / "jiami";
    return {PrivateSubfolder(folder.Get(), shown, "jiami"), shown};
}

std::string LockFileName(const struct stat& drive) {
    char name[64];
    std::snprintf(name, sizeof name, "drive-%llx-%llx.lock",
                  static_cast<unsigned long long>(drive.st_dev),
                  static_cast<unsigned long long>(drive.st_ino));
    return name;
}

// The lock file of `drive`, opened, and its name; nothing when the drive folder is not found.
std::optional<std::pair<Descriptor, std::filesystem::path>> OpenLockFile(
    const std::filesystem::path& drive) {
    const std::filesystem::path folder = drive.empty() ? std::filesystem::path(".") : drive;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    auto [locks, lockFolder] = LockFolder();
    const std::string name = LockFileName(st);
    int fd;
    do {
        // Non-blocking, so that even a FIFO in its place could not hold the program up.
        fd = ::openat(locks.Get(), name.c_str(),
                      O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw IoError(errno, lockFolder / name);
    }
    return std::make_pair(Descriptor(fd), lockFolder / name);
}

enum class Attempt { Taken, Busy, Unsupported };

Attempt TryLock(int fd) {
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return Attempt::Taken;
    }
    return errno == EWOULDBLOCK ? Attempt::Busy : Attempt::Unsupported;
}

}  // namespace

std::optional<std::filesystem::path> DriveLockFile(const std::filesystem::path& drive) {
    auto lock = OpenLockFile(drive);
    if (!lock) {
        return std::nullopt;
    }
    return lock->second;
}

DriveLock::DriveLock(const std::filesystem::path& drive, const Waiting& waiting) {
    auto lock = OpenLockFile(drive);
    if (!lock) {
        return;
    }
    const int fd = lock->first.Get();
    Attempt attempt = TryLock(fd);
    if (attempt == Attempt::Busy) {
        if (waiting) {
            waiting(drive, lock->second);
        }
        int result;
        do {
            result = ::flock(fd, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        attempt = result == 0 ? Attempt::Taken : Attempt::Unsupported;
    }
    if (attempt == Attempt::Taken) {
        fd_ = lock->first.Release();
    }
}

std::optional<DriveLock> DriveLock::TryTake(const std::filesystem::path& drive) {
    DriveLock taken;
    auto lock = OpenLockFile(drive);
    if (!lock) {
        return taken;
    }
    switch (TryLock(lock->first.Get())) {
        case Attempt::Taken:
            taken.fd_ = lock->first.Release();
            return taken;
        case Attempt::Busy:
            return std::nullopt;
        case Attempt::Unsupported:
            return taken;
    }
    return taken;
}

std::optional<DriveLock> DriveLock::Take(const std::filesystem::path& drive, std::stop_token stop,
                                         const Waiting& waiting) {
    DriveLock taken;
    auto lock = OpenLockFile(drive);
    if (!lock) {
        return taken;
    }
    std::mutex mutex;
    std::condition_variable_any wake;
    bool told = false;
    for (;;) {
        switch (TryLock(lock->first.Get())) {
            case Attempt::Taken:
                taken.fd_ = lock->first.Release();
                return taken;
            case Attempt::Unsupported:
                return taken;
            case Attempt::Busy:
                break;
        }
        if (!told && waiting) {
            waiting(drive, lock->second);
        }
        told = true;
        // flock cannot be interrupted but by a signal: the lock is tried again after a short
        // sleep that a stop request cuts short.
        std::unique_lock<std::mutex> guard(mutex);
        wake.wait_for(guard, stop, PollInterval, [] { return false; });
        if (stop.stop_requested()) {
            return std::nullopt;
        }
    }
}

DriveLock::DriveLock(DriveLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DriveLock& DriveLock::operator=(DriveLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DriveLock::~DriveLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the last descriptor of the lock file releases its lock
    }
}

}  // namespace jiami
