// SPDX-License-Identifier: MIT
// How one flipped input bit spreads: through every state of one block, and over many random
// blocks for every round count.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/trace.h"
#include "cipher/cipher.h"

namespace jiami {

// One block and the same block with input bit `bit` (0..63) flipped, traced side by side.
struct BlockAvalanche {
    int bit = 0;
    BlockTrace original;
    BlockTrace flipped;
    // Per state: the bits that differ between the two traces (bit n = bit 8*r + c).
    std::vector<std::uint64_t> difference;
};

// Throws std::out_of_range when `bit` is not 0..63.
BlockAvalanche TraceAvalanche(const KeyTables& key, const Block& in, std::uint64_t blockIndex,
                              int bit, TraceDirection direction);

struct AvalancheOptions {
    std::uint64_t samples = 1'000'000;
    int sacRounds = 4;       // the round count of the strict avalanche matrix, 1..10
    std::uint64_t seed = 1;  // the sample generator's seed: the same seed, the same samples
    unsigned threads = 0;    // 0: one per core; the results do not depend on it
    TraceDirection direction = TraceDirection::Encrypt;
    // Called on the calling thread now and then with the samples done so far.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // Checked now and then by every thread; when it turns true the work stops early.
    const std::atomic<bool>* cancel = nullptr;
};

// Sample k is the block AvalancheSampleBlock(seed, k) with input bit AvalancheSampleBit(k)
// flipped; every round count sees the same samples.
Block AvalancheSampleBlock(std::uint64_t seed, std::uint64_t k) noexcept;
constexpr int AvalancheSampleBit(std::uint64_t k) noexcept {
    return static_cast<int>(k % 64);
}

struct RoundAvalanche {
    int rounds = 0;
    double meanChangedBits = 0;
    std::array<std::uint64_t, 65> histogram{};  // [n]: samples whose output changed in n bits
};

struct AvalancheStatistics {
    std::uint64_t samples = 0;  // the samples measured: all asked for, unless cancelled
    bool cancelled = false;
    std::array<RoundAvalanche, MaxRoundCount> byRounds{};  // rounds 1..10
    int sacRounds = 0;
    std::array<std::uint64_t, 64> sacTrials{};  // [i]: samples that flipped input bit i
    // [i][j]: of those, the samples in which output bit j changed.
    std::array<std::array<std::uint64_t, 64>, 64> sacFlips{};

    // How often output bit j flips when input bit i does (0 when bit i was never flipped).
    double SacProbability(int i, int j) const;
};

// Throws std::invalid_argument for sacRounds outside 1..10. Runs on the bulk path of `key`'s
// tables under a schedule of one round count at a time.
AvalancheStatistics MeasureAvalanche(const KeyTables& key, const AvalancheOptions& options);

}  // namespace jiami
