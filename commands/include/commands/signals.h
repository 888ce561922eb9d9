// SPDX-License-Identifier: MIT
// How a signal ends jiami: the temporary files being written are removed first, then the
// signal ends the process as it would have, so that the exit status is the signal's.
#pragma once

#include <filesystem>

namespace jiami {

// Installs the handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT (one ignored at start, as nohup
// leaves SIGHUP, stays ignored) and ignores SIGXFSZ, so that a write past the file size limit
// fails with EFBIG ("Disk full") instead of ending the process. Once, at the program's start.
void HandleTerminationSignals();

// A file that the handlers remove when a signal ends the process while this object holds it.
// Up to 16 are held at once in a process (a program writes one or two files at a time); a
// name beyond that, or longer than PATH_MAX, is not removed.
class RemovedOnSignal {
  public:
    RemovedOnSignal() = default;
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
    ~RemovedOnSignal() { Release(); }

    // Holds `path` (in place of any name held before).
    void Hold(const std::filesystem::path& path);
    // No longer removed: it was renamed or removed by its owner.
    void Release() noexcept;

  private:
    int slot_ = -1;
};

}  // namespace jiami
