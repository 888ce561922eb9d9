// SPDX-License-Identifier: MIT
#include "commands/temporary_files.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>

#include "commands/errors.h"

namespace jiami {

namespace {

// A name for a file that exists only between its creation and its unlinking.
std::string HiddenName() {
    thread_local std::mt19937_64 rng{std::random_device{}() ^
                                     (static_cast<std::uint64_t>(::getpid()) << 32)};
    return ".jiami-" + std::to_string(rng());
}

}  // namespace

std::filesystem::path TemporaryFolderPath() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr && *tmpdir != '\0' ? std::filesystem::path(tmpdir)
                                                : std::filesystem::path("/tmp");
}

int TemporaryFolder::CreateFile() const {
    const int fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    // EOPNOTSUPP: the file system has no nameless files. Anything else (a missing folder, one
    // not allowed) the named file says as well.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path name = folder_ / HiddenName();
        // Exclusive and never through a link: a name someone else made first is not taken.
        const int named = ::open(
            name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (named >= 0) {
            if (::unlink(name.c_str()) != 0) {
                const int errnum = errno;
                ::close(named);
                throw IoError(errnum, folder_);
            }
            return named;
        }
        if (errno != EEXIST && errno != EINTR) {
            throw IoError(errno, folder_);
        }
    }
    throw IoError(EEXIST, folder_);
}

void TemporaryFolder::Claim(std::uint64_t bytes) const {
    struct statvfs fs;
    if (::statvfs(folder_.c_str(), &fs) != 0) {
        throw IoError(errno, folder_);
    }
    const std::uint64_t size = std::uint64_t{fs.f_blocks} * fs.f_frsize;
    const std::uint64_t available = std::uint64_t{fs.f_bavail} * fs.f_frsize;
    const std::uint64_t kept = size / 100 * KeptFreePercent;
    if (available < kept || available - kept < bytes) {
        throw IoError(ENOSPC, folder_,
                      "Disk full (the last " + std::to_string(KeptFreePercent) +
                          "% of its file system is left free for others)");
    }
}

}  // namespace jiami
