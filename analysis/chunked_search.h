// SPDX-License-Identifier: MIT
// A search of a range of seeds (or of positions in the generator's order) cut into chunks that
// several threads take in turn: used by the analysis library's own files only.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/key_search.h"
#include "workers.h"

namespace jiami {

// How far a search in chunks got, and what its threads found.
template <class Candidate>
struct ChunkedSearch {
    std::vector<Candidate> candidates;  // every thread's, in no particular order
    unsigned threads = 0;               // started
    std::uint64_t searched = 0;
    std::uint64_t searchedUpTo = 0;  // every one from the range's first below it was searched
    bool cancelled = false;          // stopped before the whole range was searched
};

// Searches `range` on `threads` threads (0: one per core), in chunks of a few milliseconds of
// work, so that a cancel and the progress stay prompt and a small range still spreads over the
// threads. Each thread takes the next chunk until none is left or `cancel` (when given) is set,
// and calls `searchChunk(first, count, scratch, found)` with a `Scratch` of its own to reuse
// and its own list of what it found, which goes into the result at its end. `progress`, when
// given, hears how far the search is about ten times a second and once at the end; `start` is
// when the search began. An error from a thread or from `progress` stops the others and is
// rethrown.
template <class Candidate, class Scratch, class SearchChunk>
ChunkedSearch<Candidate> SearchInChunks(
    SeedRange range, unsigned threads, const std::atomic<bool>* cancel,
    const std::function<void(const KeySearchProgress&)>& progress,
    std::chrono::steady_clock::time_point start, SearchChunk searchChunk) {
    using Clock = std::chrono::steady_clock;
    const std::uint64_t total = range.Size();
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    const std::uint64_t chunk =
        std::clamp<std::uint64_t>(total / (8 * std::uint64_t{threads}), 64, 1 << 14);
    const std::uint64_t chunks = (total + chunk - 1) / chunk;
    threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, chunks));

    ChunkedSearch<Candidate> run;
    std::atomic<std::uint64_t> nextChunk{0};
    std::atomic<std::uint64_t> done{0};
    std::vector<std::atomic<bool>> finished(chunks);
    std::mutex mutex;               // over `run.candidates`
    std::atomic<bool> stop{false};  // set when the progress callback or a thread fails
    auto cancelled = [&] {
        return stop.load(std::memory_order_relaxed) ||
               (cancel != nullptr && cancel->load(std::memory_order_relaxed));
    };
    auto work = [&] {
        Scratch scratch{};
        std::vector<Candidate> found;
        while (!cancelled()) {
            const std::uint64_t c = nextChunk.fetch_add(1);
            if (c >= chunks) {
                break;
            }
            const std::uint64_t first = range.first + c * chunk;
            const std::uint64_t count = std::min(chunk, range.last + 1 - first);
            searchChunk(first, count, scratch, found);
            finished[c].store(true, std::memory_order_release);
            done.fetch_add(count, std::memory_order_relaxed);
        }
        std::lock_guard lock(mutex);
        run.candidates.insert(run.candidates.end(), found.begin(), found.end());
    };
    auto report = [&] {
        KeySearchProgress p;
        p.seedsSearched = done.load(std::memory_order_relaxed);
        p.seedsTotal = total;
        p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        p.seedsPerSecond = p.seconds > 0 ? static_cast<double>(p.seedsSearched) / p.seconds : 0;
        progress(p);
    };
    run.threads = RunWorkers(threads, work, std::chrono::milliseconds(100),
                             progress ? std::function<void()>(report) : nullptr, stop);
    run.searched = done.load();
    std::uint64_t prefix = 0;
    while (prefix < chunks && finished[prefix].load(std::memory_order_acquire)) {
        ++prefix;
    }
    run.searchedUpTo = std::min(range.first + prefix * chunk, range.last + 1);
    run.cancelled = run.searched < total;
    if (progress) {
        report();
    }
    return run;
}

}  // namespace jiami
