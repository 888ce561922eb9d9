// SPDX-License-Identifier: MIT
#include "workers.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace jiami {

unsigned RunWorkers(unsigned threads, const std::function<void()>& work,
                    std::chrono::milliseconds interval, const std::function<void()>& progress,
                    std::atomic<bool>& stop) {
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = threads;
    std::exception_ptr failure;
    const auto fail = [&](std::exception_ptr error) {
        stop = true;
        std::lock_guard lock(mutex);
        if (!failure) {
            failure = std::move(error);
        }
    };
    const auto run = [&] {
        try {
            work();
        } catch (...) {
            fail(std::current_exception());
        }
        std::lock_guard lock(mutex);
        --running;
        finished.notify_all();
    };

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A WebAssembly build without threads starts none: the calling thread does the whole job
    // (the page runs one job per Web Worker instead).
    (void)interval;
    (void)progress;
    (void)fail;
    (void)threads;
    run();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return 1;
#else
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        try {
            workers.emplace_back(run);
        } catch (...) {
            // Fewer threads than asked: the ones started share out all the work.
            std::lock_guard lock(mutex);
            running -= threads - i;
            if (i == 0) {
                throw;
            }
            break;
        }
    }
    const auto started = static_cast<unsigned>(workers.size());
    {
        std::unique_lock lock(mutex);
        while (running > 0) {
            finished.wait_for(lock, interval);
            if (progress && running > 0 && !failure) {
                lock.unlock();
                try {
                    progress();
                } catch (...) {
                    // The workers stop and are joined before the error goes on.
                    fail(std::current_exception());
                }
                lock.lock();
            }
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return started;
#endif
}

}  // namespace jiami
