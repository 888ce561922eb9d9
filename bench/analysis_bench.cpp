// SPDX-License-Identifier: MIT
// Speed of the analysis: the sampled avalanche over the bulk path on one thread and on every
// core, and the trace of one block through the network.
// Run: build/bench/analysis_bench
#include <benchmark/benchmark.h>

#include <thread>

#include "analysis/avalanche.h"
#include "analysis/trace.h"

namespace {

// 1,000,000 samples, every round count 1 to 10 and the 64x64 matrix; Arg: threads (0: all).
void BM_MeasureAvalanche(benchmark::State& state) {
    const auto key = jiami::BuildKeyTables();
    jiami::AvalancheOptions options;
    options.samples = 1'000'000;
    options.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        auto statistics = jiami::MeasureAvalanche(*key, options);
        benchmark::DoNotOptimize(statistics.byRounds[9].meanChangedBits);
    }
    state.counters["threads"] =
        options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * options.samples));
}
BENCHMARK(BM_MeasureAvalanche)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Block 5 of the default key: ten substitutions, the most a block gets.
void BM_TraceBlock(benchmark::State& state) {
    const auto key = jiami::BuildKeyTables();
    const jiami::Block block{1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
        auto trace = jiami::TraceBlock(*key, block, 5, jiami::TraceDirection::Encrypt);
        benchmark::DoNotOptimize(trace.steps.data());
    }
}
BENCHMARK(BM_TraceBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
