// SPDX-License-Identifier: MIT
// Speed of the network transform against the compiled bulk path, in bytes per second.
// Run: build/bench/cipher_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/process_wide.h"

namespace {

std::vector<std::uint8_t> RandomBytes(std::size_t n) {
    std::mt19937_64 rng(1);
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

// Seven blocks, one of each round count of the schedule, so both paths see the same mix.
void BM_NetworkEncryptBlock(benchmark::State& state) {
    jiami::BuildCipherTables();
    auto data = RandomBytes(jiami::ScheduleLength * jiami::BlockSize);
    for (auto _ : state) {
        for (std::uint64_t i = 0; i < jiami::ScheduleLength; ++i) {
            jiami::EncryptBlock(&data[jiami::BlockSize * i], &data[jiami::BlockSize * i], i);
        }
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_NetworkEncryptBlock);

enum class Way { Encrypt, Decrypt };

// The bulk functions on one path; the fast path's rows are skipped where the processor lacks
// it.
void BM_Bulk(benchmark::State& state, Way way, jiami::BulkPath path) {
    const auto key = jiami::BuildKeyTables();
    if (jiami::SelectBulkPath(path) != path) {
        state.SkipWithError("this processor has no fast path (AVX-512 VBMI and GFNI)");
        return;
    }
    const auto size = static_cast<std::size_t>(state.range(0));
    auto data = RandomBytes(size);
    for (auto _ : state) {
        if (way == Way::Encrypt) {
            jiami::EncryptBlocks(*key, data.data(), data.data(), size / 8, 0);
        } else {
            jiami::DecryptBlocks(*key, data.data(), data.data(), size / 8, 0);
        }
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK_CAPTURE(BM_Bulk, portable, Way::Encrypt, jiami::BulkPath::Portable)
    ->Name("BM_EncryptBlocks/portable")
    ->Arg(1 << 16)
    ->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_Bulk, fast, Way::Encrypt, jiami::BulkPath::Fast)
    ->Name("BM_EncryptBlocks/fast")
    ->Arg(1 << 16)
    ->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_Bulk, portable, Way::Decrypt, jiami::BulkPath::Portable)
    ->Name("BM_DecryptBlocks/portable")
    ->Arg(1 << 16)
    ->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_Bulk, fast, Way::Decrypt, jiami::BulkPath::Fast)
    ->Name("BM_DecryptBlocks/fast")
    ->Arg(1 << 16)
    ->Arg(1 << 20);

// Building one key's tables: the generator, the signed working copy, reading the network and
// compiling the bulk path.
void BM_BuildKeyTables(benchmark::State& state) {
    for (auto _ : state) {
        auto key = jiami::BuildKeyTables();
        benchmark::DoNotOptimize(key.get());
    }
}
BENCHMARK(BM_BuildKeyTables)->Unit(benchmark::kMicrosecond);

}  // namespace
