// SPDX-License-Identifier: MIT
// Speed of the text-only search's seed loop against the known-text search's, on one core, in
// the generator's order, fast path: the two side by side in one run, since only their ratio
// means anything on a busy machine. Items are seeds.
// Run: build/bench/text_search_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "cipher/seed_tables.h"
#include "cipher/text_seeds.h"

namespace {

constexpr std::uint64_t Seeds = 1 << 16;

// Eight blocks of one class that decrypt to text under no seed nearby.
std::vector<jiami::Block> CipherBlocks() {
    std::vector<jiami::Block> blocks(8);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t b = 0; b < jiami::BlockSize; ++b) {
            blocks[i][b] = static_cast<std::uint8_t>(31 * i + 7 * b + 1);
        }
    }
    return blocks;
}

void BM_KnownTextSeeds(benchmark::State& state) {
    std::vector<jiami::SeedProbe> probes(1);
    for (std::size_t b = 0; b < jiami::BlockSize; ++b) {
        probes[0].plaintext[b] = static_cast<std::uint8_t>(b);
        probes[0].ciphertext[b] = static_cast<std::uint8_t>(3 * b + 1);
    }
    std::uint64_t first = 0;
    std::vector<jiami::SeedMatch> matches;
    for (auto _ : state) {
        jiami::MatchSeeds(first, Seeds, jiami::SeedOrder::Generator, probes, jiami::BulkPath::Fast,
                          matches);
        benchmark::DoNotOptimize(matches.data());
        first += Seeds;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Seeds));
}
BENCHMARK(BM_KnownTextSeeds)->Unit(benchmark::kMillisecond);

void BM_TextSeeds(benchmark::State& state) {
    const std::vector<jiami::Block> blocks = CipherBlocks();
    const jiami::TextProbeGroup groups[] = {blocks};
    std::uint64_t first = 0;
    std::vector<jiami::TextSeedMatch> matches;
    for (auto _ : state) {
        jiami::MatchTextSeeds(first, Seeds, groups, jiami::BulkPath::Fast, matches);
        benchmark::DoNotOptimize(matches.data());
        first += Seeds;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Seeds));
}
BENCHMARK(BM_TextSeeds)->Unit(benchmark::kMillisecond);

}  // namespace
