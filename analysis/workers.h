// SPDX-License-Identifier: MIT
// Runs one job on several threads while the calling thread reports progress: used by the
// analysis library's own files only.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace jiami {

// Runs `work` on `threads` threads (fewer when the system starts no more; if it starts none,
// the error goes on) and calls `progress`, when given, every `interval` while any still
// runs. `work` takes its own share of the job and merges its own result. An error from a
// worker or from `progress` sets `stop`, which `work` must watch to end early; every thread
// is joined before the first such error is rethrown. Returns the number of threads started.
unsigned RunWorkers(unsigned threads, const std::function<void()>& work,
                    std::chrono::milliseconds interval, const std::function<void()>& progress,
                    std::atomic<bool>& stop);

}  // namespace jiami
