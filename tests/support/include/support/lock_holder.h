// SPDX-License-Identifier: MIT
// Another program holding an advisory lock (flock) on a file or folder, as the tests need it to
// stand in for a second jiami, or for another user who locks the drive folder itself.
#pragma once

#include <filesystem>

#include "support/child_process.h"

namespace jiami::test {

class LockHolder {
  public:
    enum class Kind { Shared, Exclusive };
    enum class User { This, Nobody };  // Nobody: the user nobody, through setpriv (needs root)

    // Runs flock(1) on `path` until Release; returns once the lock is held. `cwd` is the
    // program's working folder. std::runtime_error when it never holds the lock.
    LockHolder(const std::filesystem::path& path, Kind kind, User user,
               const std::filesystem::path& cwd);
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() { Release(); }

    // Lets the lock go: the program ends.
    void Release();
    bool Released() const { return child_.pid < 0; }

  private:
    RunningChild child_;
};

// Whether this process may run a program as another user (it is root).
bool MayRunAsNobody();

}  // namespace jiami::test
