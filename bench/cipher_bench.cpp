// Speed of the network transform against the compiled bulk path, in bytes per second.
// Run: build/bench/cipher_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cipher/cipher.h"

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
    auto data = RandomBytes(7 * 8);
    for (auto _ : state) {
        for (std::uint64_t i = 0; i < 7; ++i) {
            jiami::EncryptBlock(&data[8 * i], &data[8 * i], i);
        }
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 7 * 8);
}
BENCHMARK(BM_NetworkEncryptBlock);

enum class Way { Encrypt, Decrypt };

template <Way way>
void BM_Bulk(benchmark::State& state) {
    const auto key = jiami::BuildKeyTables();
    const auto size = static_cast<std::size_t>(state.range(0));
    auto data = RandomBytes(size);
    for (auto _ : state) {
        if constexpr (way == Way::Encrypt) {
            jiami::EncryptBlocks(*key, data.data(), data.data(), size / 8, 0);
        } else {
            jiami::DecryptBlocks(*key, data.data(), data.data(), size / 8, 0);
        }
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Bulk<Way::Encrypt>)->Name("BM_EncryptBlocks")->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK(BM_Bulk<Way::Decrypt>)->Name("BM_DecryptBlocks")->Arg(1 << 16)->Arg(1 << 20);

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
