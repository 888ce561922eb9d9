// SPDX-License-Identifier: MIT
#include "analysis/avalanche.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "analysis/block_bits.h"
#include "workers.h"

namespace jiami {

namespace {

// Samples per unit of work: large enough that the bulk path runs long chains, small enough
// that cancelling and progress stay prompt.
constexpr std::uint64_t BatchSamples = 4096;

// The sample generator: block k is a SplitMix64 output for (seed, k), so any sample can be
// drawn on any thread and a run repeats whatever the thread count.
std::uint64_t SampleWord(std::uint64_t seed, std::uint64_t k) {
    // The sums and products wrap modulo 2^64. Every step, an odd multiplier or a shifted xor, can
    // be undone, so two values of k under one seed never give the same word.
    std::uint64_t z = seed * 0xD1B54A32D192ED03ull + (k + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// What one thread counts; merged by addition, so the order of merging does not matter.
struct Counts {
    std::uint64_t samples = 0;
    std::array<std::uint64_t, MaxRoundCount> changedBits{};
    // A difference has 0 to 64 set bits, hence 65 bins.
    std::array<std::array<std::uint64_t, 65>, MaxRoundCount> histogram{};
    std::array<std::uint64_t, 64> sacTrials{};
    // Indexed by the flipped input bit first, then by the output bit that changed.
    std::array<std::array<std::uint64_t, 64>, 64> sacFlips{};

    void Add(const Counts& other) {
        samples += other.samples;
        for (std::size_t r = 0; r < MaxRoundCount; ++r) {
            changedBits[r] += other.changedBits[r];
            for (std::size_t n = 0; n < 65; ++n) {
                histogram[r][n] += other.histogram[r][n];
            }
        }
        for (std::size_t i = 0; i < 64; ++i) {
            sacTrials[i] += other.sacTrials[i];
            for (std::size_t j = 0; j < 64; ++j) {
                sacFlips[i][j] += other.sacFlips[i][j];
            }
        }
    }
};

// The bits that differ between the outputs of each original (the first `count` blocks of
// `out`) and its flipped twin (the next `count`), after round count r + 1.
inline __attribute__((always_inline)) void CountDifferencesBody(const std::uint8_t* out,
                                                                std::size_t count,
                                                                std::uint64_t first, std::size_t r,
                                                                bool sac, Counts& counts) {
    for (std::size_t k = 0; k < count; ++k) {
        std::uint64_t difference = LoadLittleEndian64(&out[k * BlockSize]) ^
                                   LoadLittleEndian64(&out[(count + k) * BlockSize]);
        const int changed = std::popcount(difference);
        counts.changedBits[r] += static_cast<std::uint64_t>(changed);
        ++counts.histogram[r][static_cast<std::size_t>(changed)];
        if (sac) {
            const auto i = static_cast<std::size_t>(AvalancheSampleBit(first + k));
            ++counts.sacTrials[i];
            for (; difference != 0; difference &= difference - 1) {
                ++counts.sacFlips[i][static_cast<std::size_t>(std::countr_zero(difference))];
            }
        }
    }
}

// The build targets baseline x86-64, whose std::popcount is a call into a software count;
// where the processor has the popcnt instruction, a copy compiled for it counts instead.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("popcnt"))) void CountDifferencesPopcnt(const std::uint8_t* out,
                                                              std::size_t count,
                                                              std::uint64_t first, std::size_t r,
                                                              bool sac, Counts& counts) {
    CountDifferencesBody(out, count, first, r, sac, counts);
}

bool PopcntSupported() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt");
    }();
    return supported;
}
#endif

void CountDifferences(const std::uint8_t* out, std::size_t count, std::uint64_t first,
                      std::size_t r, bool sac, Counts& counts) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (PopcntSupported()) {
        CountDifferencesPopcnt(out, count, first, r, sac, counts);
        return;
    }
#endif
    CountDifferencesBody(out, count, first, r, sac, counts);
}

using RoundTables = std::array<std::shared_ptr<const KeyTables>, MaxRoundCount>;

// Samples first .. first + count - 1 at every round count.
void MeasureBatch(const RoundTables& tables, const AvalancheOptions& options, std::uint64_t first,
                  std::size_t count, std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out,
                  Counts& counts) {
    // The originals in the first half, the flipped blocks in the second.
    in.resize(2 * count * BlockSize);
    out.resize(in.size());
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t x = SampleWord(options.seed, first + k);
        const Block original = WordBlock(x);
        const Block flipped = WordBlock(x ^ (std::uint64_t{1} << AvalancheSampleBit(first + k)));
        std::memcpy(&in[k * BlockSize], original.data(), BlockSize);
        std::memcpy(&in[(count + k) * BlockSize], flipped.data(), BlockSize);
    }
    const std::size_t sac = static_cast<std::size_t>(options.sacRounds - 1);
    for (std::size_t r = 0; r < MaxRoundCount; ++r) {
        if (options.direction == TraceDirection::Encrypt) {
            EncryptBlocks(*tables[r], in.data(), out.data(), 2 * count, 0);
        } else {
            DecryptBlocks(*tables[r], in.data(), out.data(), 2 * count, 0);
        }
        CountDifferences(out.data(), count, first, r, r == sac, counts);
    }
    counts.samples += count;
}

// Never more threads than batches, and at least one even without samples: 8 threads asked for 3
// batches gives 3, for 0 batches gives 1. The inner max covers hardware_concurrency() returning 0
// when it cannot tell.
unsigned WorkerCount(unsigned requested, std::uint64_t batches) {
    unsigned n = requested != 0 ? requested : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::clamp<std::uint64_t>(batches, 1, n));
}

}  // namespace

// Gives the original block of sample k exactly as MeasureBatch draws it, so a single sample can be
// looked at again on its own.
Block AvalancheSampleBlock(std::uint64_t seed, std::uint64_t k) noexcept {
    return WordBlock(SampleWord(seed, k));
}

// The share of trials flipping input bit i in which output bit j changed. Both indices must be 0
// to 63 and are not checked here. An input bit without trials gives 0, which looks the same as an
// output bit that never changed; sacTrials tells them apart.
double AvalancheStatistics::SacProbability(int i, int j) const {
    const std::uint64_t trials = sacTrials[static_cast<std::size_t>(i)];
    if (trials == 0) {
        return 0;
    }
    return static_cast<double>(sacFlips[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]) /
           static_cast<double>(trials);
}

BlockAvalanche TraceAvalanche(const KeyTables& key, const Block& in, std::uint64_t blockIndex,
                              int bit, TraceDirection direction) {
    // Checked before the shift below, which is undefined for a negative count or one of 64 and
    // more.
    if (bit < 0 || bit > 63) {
        throw std::out_of_range("the flipped bit must be 0 to 63");
    }
    BlockAvalanche avalanche;
    avalanche.bit = bit;
    avalanche.original = TraceBlock(key, in, blockIndex, direction);
    avalanche.flipped = TraceBlock(key, WordBlock(BlockWord(in) ^ (std::uint64_t{1} << bit)),
                                   blockIndex, direction);
    // Both traces use the same key and block index, so their steps correspond one to one.
    for (std::size_t s = 0; s < avalanche.original.steps.size(); ++s) {
        avalanche.difference.push_back(BlockWord(avalanche.original.steps[s].block) ^
                                       BlockWord(avalanche.flipped.steps[s].block));
    }
    return avalanche;
}

AvalancheStatistics MeasureAvalanche(const KeyTables& key, const AvalancheOptions& options) {
    // MeasureBatch uses sacRounds - 1 as an array index without checking it again.
    if (options.sacRounds < 1 || options.sacRounds > MaxRoundCount) {
        throw std::invalid_argument("the round count of the avalanche matrix must be 1 to 10");
    }
    RoundTables tables;
    for (int r = 1; r <= MaxRoundCount; ++r) {
        std::array<int, ScheduleLength> schedule;
        // Every entry is the same, so the round count does not depend on a block's index. An entry
        // of r - 1 stands for r rounds.
        schedule.fill(r - 1);
        tables[static_cast<std::size_t>(r - 1)] = WithRoundSchedule(key, schedule);
    }

    const std::uint64_t total = options.samples;
    // Rounded up, so a last, shorter batch counts too: 10000 samples make 3 batches, the last of
    // 1808.
    const std::uint64_t batches = (total + BatchSamples - 1) / BatchSamples;
    std::atomic<std::uint64_t> nextBatch{0};
    std::atomic<std::uint64_t> done{0};
    std::mutex mutex;  // over `merged`
    Counts merged;

    std::atomic<bool> stop{false};  // set when the progress callback or a worker fails
    // Looked at between batches only, so a batch once begun is counted whole. Relaxed loads are
    // enough, as the flags merely ask to stop and the counts are handed over under the mutex.
    auto cancelled = [&] {
        return stop.load(std::memory_order_relaxed) ||
               (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed));
    };
    auto work = [&] {
        Counts counts;
        std::vector<std::uint8_t> in;
        std::vector<std::uint8_t> out;
        for (;;) {
            // Each batch number goes to exactly one thread, with no lock.
            const std::uint64_t batch = nextBatch.fetch_add(1);
            if (batch >= batches || cancelled()) {
                break;
            }
            const std::uint64_t first = batch * BatchSamples;
            const auto count = static_cast<std::size_t>(std::min(BatchSamples, total - first));
            MeasureBatch(tables, options, first, count, in, out, counts);
            done.fetch_add(count, std::memory_order_relaxed);
        }
        // Reached after a cancel as well, so what a thread has counted is kept. Merging once per
        // thread keeps the lock out of the sampling loop.
        std::lock_guard lock(mutex);
        merged.Add(counts);
    };
    const auto report = [&] { options.progress(done.load(), total); };
    // `merged` is read below without the lock, which relies on the workers having ended when this
    // returns.
    RunWorkers(WorkerCount(options.threads, batches), work, std::chrono::milliseconds(50),
               options.progress ? std::function<void()>(report) : nullptr, stop);
    if (options.progress) {
        options.progress(merged.samples, total);
    }

    AvalancheStatistics statistics;
    statistics.samples = merged.samples;
    // Judged by the count and not by the flag: a cancel that comes after the last batch was taken
    // leaves the result complete.
    statistics.cancelled = merged.samples < total;
    for (std::size_t r = 0; r < MaxRoundCount; ++r) {
        RoundAvalanche& round = statistics.byRounds[r];
        round.rounds = static_cast<int>(r + 1);
        round.histogram = merged.histogram[r];
        // Without samples the mean is 0 instead of 0 / 0.
        round.meanChangedBits = merged.samples == 0 ? 0
                                                    : static_cast<double>(merged.changedBits[r]) /
                                                          static_cast<double>(merged.samples);
    }
    statistics.sacRounds = options.sacRounds;
    statistics.sacTrials = merged.sacTrials;
    statistics.sacFlips = merged.sacFlips;
    return statistics;
}

}  // namespace jiami
