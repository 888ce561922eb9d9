// SPDX-License-Identifier: MIT
#include "commands/drive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace jiami {

DriveLock::DriveLock(const std::filesystem::path& drive) {
    const std::filesystem::path folder = drive.empty() ? std::filesystem::path(".") : drive;
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    int locked;
    do {
        locked = ::flock(fd_, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

DriveLock::~DriveLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the last descriptor of the open folder releases its lock
    }
}

}  // namespace jiami
