// SPDX-License-Identifier: MIT
// Commands of different programs that share a drive folder take turns: each holds the folder's
// lock from its first step to its last. The lock is an advisory lock (flock) on a file of the
// user's own, kept where only the user's own programs can reach it, so that no other user can
// stall a command by locking the folder, and no lock file is added to the drive folder:
//
//   $XDG_RUNTIME_DIR/jiami/drive-DEV-INO.lock   DEV and INO the drive folder's device and inode
//
// where XDG_RUNTIME_DIR is an absolute path to a folder of this user's with no access for
// others; otherwise /run/user/UID/jiami (the runtime folder a login session gets, so that a
// shell without the variable still meets the desktop's programs), where that folder is the
// user's own likewise; otherwise $XDG_CACHE_HOME/jiami (~/.cache/jiami), in a cache folder of
// the user's that no one else may write in, so that no other user can make the lock folder
// first (as anyone could in /tmp). The "jiami" folder is made with mode 0700 and used only while
// it is a folder of this user's with no access for others; the lock file is mode 0600.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace jiami {

// The file whose lock stands for the drive folder's: in the folder above, made when missing.
// Nothing when the drive folder cannot be found (the command that follows reports that
// folder's own error). Raises Error naming the lock folder once ("FOLDER: not a folder of this
// user's own ...") when that folder, or the cache folder it would be made in, is another user's
// or open to others.
std::optional<std::filesystem::path> DriveLockFile(const std::filesystem::path& drive);

class DriveLock {
  public:
    // Called once, before waiting, when another program of this user holds the lock: the drive
    // folder, and the lock file it waits for.
    using Waiting = std::function<void(const std::filesystem::path& drive,
                                       const std::filesystem::path& lockFile)>;

    // Holds the lock, waiting as long as another program holds it (`waiting` says so first).
    // A drive folder that cannot be found, or a file system without such locks, runs unlocked.
    explicit DriveLock(const std::filesystem::path& drive, const Waiting& waiting = {});

    // Takes the lock only if no other program holds it; nothing otherwise.
    static std::optional<DriveLock> TryTake(const std::filesystem::path& drive);
    // Waits for the lock as the constructor does, but gives up, returning nothing, within a few
    // milliseconds of a stop being requested through `stop`.
    static std::optional<DriveLock> Take(const std::filesystem::path& drive, std::stop_token stop,
                                         const Waiting& waiting = {});

    DriveLock(DriveLock&& other) noexcept;
    DriveLock& operator=(DriveLock&& other) noexcept;
    DriveLock(const DriveLock&) = delete;
    DriveLock& operator=(const DriveLock&) = delete;
    ~DriveLock();  // lets the next program go on

  private:
    DriveLock() = default;
    int fd_ = -1;
};

}  // namespace jiami
