// SPDX-License-Identifier: MIT
#include "support/lock_holder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace jiami::test {

namespace {

// Whether someone holds a lock on `path`: an exclusive lock of our own cannot be had.
bool Held(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace

bool MayRunAsNobody() {
    return ::geteuid() == 0;
}

LockHolder::LockHolder(const std::filesystem::path& path, Kind kind, User user,
                       const std::filesystem::path& cwd) {
    std::vector<std::string> argv;
    if (user == User::Nobody) {
        argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    // cat reads the pipe from the test until it closes: then cat, and flock with it, end.
    for (const char* arg :
         {"/usr/bin/flock", kind == Kind::Shared ? "-s" : "-x", "-o", path.c_str(), "/bin/cat"}) {
        argv.emplace_back(arg);
    }
    child_ = StartChild(argv, cwd);
    for (int tries = 0; tries < 5000 && !Held(path); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!Held(path)) {
        Release();
        throw std::runtime_error("flock never held " + path.string());
    }
}

void LockHolder::Release() {
    if (child_.pid >= 0) {
        WaitChild(child_);
        child_.pid = -1;
    }
}

}  // namespace jiami::test
