// SPDX-License-Identifier: MIT
// Speed of the key search: the seed loop on one core, each implementation on its own
// (`portable`, `fast` in the names), by value (each seed's tables drawn from scratch) and in the
// generator's order (each from the one before), with one, four and eight known blocks; the
// whole search on every core; and crack --demo's search on one thread for several keys, whose
// rates should be close (the seeds that reach the full check in the seedsChecked counter).
// Items are seeds: items_per_second is seeds per second.
// Run: build/bench/key_search_bench
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "analysis/key_search.h"
#include "cipher/seed_tables.h"
#include "commands/commands.h"

namespace {

// Keys of a demonstration file, as crack --demo searches it: the key whose block of spaces
// falls in a class of one substitution, with a seed that keeps 0 as 0, once crawled.
const jiami::CipherKey DemonstrationKeys[] = {
    {3123276928u, {1, 1, 1, 1, 0, 1, 1}}, {3123276928u, {1, 1, 1, 0, 1, 1, 1}},
    {3123276928u, {0, 0, 0, 0, 0, 0, 0}}, {1932357898u, {0, 8, 9, 6, 0, 0, 8}},
    {2654435761u, {3, 1, 4, 1, 5, 9, 2}},
};

// Known blocks that no seed in the range made, so that every seed is tried in full.
std::vector<jiami::SeedProbe> Probes(int count) {
    std::vector<jiami::SeedProbe> probes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        for (std::size_t b = 0; b < jiami::BlockSize; ++b) {
            probes[static_cast<std::size_t>(i)].plaintext[b] =
                static_cast<std::uint8_t>(17 * i + b);
            probes[static_cast<std::size_t>(i)].ciphertext[b] =
                static_cast<std::uint8_t>(29 * i + 3 * b);
        }
    }
    return probes;
}

// Arg: known blocks.
template <jiami::BulkPath Path, jiami::SeedOrder Order>
void BM_MatchSeeds(benchmark::State& state) {
    if (Path == jiami::BulkPath::Fast && !jiami::FastSeedPathSupported()) {
        state.SkipWithError("no AVX-512 with VBMI and GFNI here");
        return;
    }
    const std::vector<jiami::SeedProbe> probes = Probes(static_cast<int>(state.range(0)));
    constexpr std::uint64_t Seeds = 1 << 16;
    std::uint64_t first = 0;
    std::vector<jiami::SeedMatch> matches;
    for (auto _ : state) {
        jiami::MatchSeeds(first, Seeds, Order, probes, Path, matches);
        benchmark::DoNotOptimize(matches.data());
        first = (first + Seeds) % (std::uint64_t{1} << 32);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Seeds));
}
BENCHMARK(BM_MatchSeeds<jiami::BulkPath::Portable, jiami::SeedOrder::Value>)
    ->Name("BM_MatchSeeds_portable_by_value")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchSeeds<jiami::BulkPath::Fast, jiami::SeedOrder::Value>)
    ->Name("BM_MatchSeeds_fast_by_value")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchSeeds<jiami::BulkPath::Portable, jiami::SeedOrder::Generator>)
    ->Name("BM_MatchSeeds_portable_generator_order")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchSeeds<jiami::BulkPath::Fast, jiami::SeedOrder::Generator>)
    ->Name("BM_MatchSeeds_fast_generator_order")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);

// The whole search of 2^22 seeds with one known block (nothing found); Arg: threads (0: all).
template <jiami::BulkPath Path, jiami::SeedOrder Order>
void BM_SearchKeys(benchmark::State& state) {
    if (Path == jiami::BulkPath::Fast && !jiami::FastSeedPathSupported()) {
        state.SkipWithError("no AVX-512 with VBMI and GFNI here");
        return;
    }
    const jiami::SeedProbe probe = Probes(1)[0];
    const std::string known(probe.plaintext.begin(), probe.plaintext.end());
    const std::vector<jiami::KnownText> texts = {
        jiami::MakeKnownText("known", known, 0, {0, probe.ciphertext})};
    jiami::KeySearchOptions options;
    options.seeds = {0, (1u << 22) - 1};
    options.order = Order;
    options.threads = static_cast<unsigned>(state.range(0));
    options.path = Path;
    unsigned threads = 0;
    for (auto _ : state) {
        const jiami::KeySearchResult result = jiami::SearchKeys(texts, options);
        benchmark::DoNotOptimize(result.candidates.data());
        threads = result.threads;
    }
    state.counters["threads"] = threads;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * options.seeds.Size()));
}
BENCHMARK(BM_SearchKeys<jiami::BulkPath::Portable, jiami::SeedOrder::Generator>)
    ->Name("BM_SearchKeys_portable_generator_order")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SearchKeys<jiami::BulkPath::Fast, jiami::SeedOrder::Value>)
    ->Name("BM_SearchKeys_fast_by_value")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SearchKeys<jiami::BulkPath::Fast, jiami::SeedOrder::Generator>)
    ->Name("BM_SearchKeys_fast_generator_order")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// crack --demo's search of 2^22 positions on one thread, for each of DemonstrationKeys (Arg):
// the rate of every key should be within a small factor of the best. seedsChecked counts the
// seeds that met a known block and went to the full check.
void BM_SearchKeys_demonstration(benchmark::State& state) {
    const jiami::CipherKey key = DemonstrationKeys[state.range(0)];
    const jiami::AppendedDemonstration demonstration = jiami::AppendedDemonstrationText();
    std::string plaintext = "xxxxxxxx" + demonstration.afterText;
    plaintext.append(jiami::BlockSize - plaintext.size() % jiami::BlockSize, ' ');
    std::vector<std::uint8_t> ciphertext(plaintext.size());
    jiami::EncryptBlocks(*jiami::BuildKeyTables(key),
                         reinterpret_cast<const std::uint8_t*>(plaintext.data()), ciphertext.data(),
                         plaintext.size() / jiami::BlockSize, 0);
    std::vector<jiami::KnownText> texts;
    for (const std::string& form : {demonstration.afterText, demonstration.afterLineBreak}) {
        std::vector<jiami::KnownText> more =
            jiami::TrailingKnownTexts(form, ciphertext.size(), {0, ciphertext});
        texts.insert(texts.end(), more.begin(), more.end());
    }
    jiami::KeySearchOptions options;
    options.seeds = {0, (1u << 22) - 1};
    options.order = jiami::SeedOrder::Generator;
    options.threads = 1;
    std::uint64_t checked = 0;
    for (auto _ : state) {
        const jiami::KeySearchResult result = jiami::SearchKeys(texts, options);
        benchmark::DoNotOptimize(result.candidates.data());
        checked = result.seedsChecked;
    }
    state.counters["seedsChecked"] = static_cast<double>(checked);
    state.SetLabel(std::to_string(key.seed) + " " + jiami::ScheduleText(key.RoundSchedule));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * options.seeds.Size()));
}
BENCHMARK(BM_SearchKeys_demonstration)
    ->DenseRange(0, std::size(DemonstrationKeys) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
