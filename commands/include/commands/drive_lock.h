// SPDX-License-Identifier: MIT
// Commands of different programs that share a drive folder take turns: each holds an advisory
// lock on the folder itself (flock, so no file of its own is left in the user's folder) from
// its first step to its last.
#pragma once

#include <filesystem>

namespace jiami {

class DriveLock {
  public:
    // Waits until no other program holds the folder's lock, then holds it. A folder that cannot
    // be opened is not locked: the command that follows reports that folder's own error. Where
    // the file system has no such locks, commands run unlocked, as they would without the lock.
    explicit DriveLock(const std::filesystem::path& drive);
    DriveLock(const DriveLock&) = delete;
    DriveLock& operator=(const DriveLock&) = delete;
    ~DriveLock();  // lets the next program go on

  private:
    int fd_ = -1;
};

}  // namespace jiami
