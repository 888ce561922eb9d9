// SPDX-License-Identifier: MIT
// The fast bulk path, compiled from the network itself.
//
// Write T for the transpose of the 8x8 bit matrix, S for the byte substitution applied to each
// byte and P for the bit permutation. A column substitution is T S T, so n rounds of
// encryption, (T S T P)^(n-1) T S T, equal T (S L)^(n-1) S T with L = T P T. In the transposed
// domain a round is "substitute every byte, then permute bits", and since L is linear that is
// eight lookups of precomputed 64-bit words XORed together. Decryption has the same shape
// with the inverse substitution and permutation.
//
// None of the lookup words is written by hand: the substitutions and permutations are read off
// the network by running it on probe blocks.
#include "cipher/fast.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "cipher/bit_matrix.h"
#include "cipher/cipher.h"
#include "cipher/network.h"

namespace jiami {

namespace {

using Layer = std::function<void(const std::uint8_t*, std::uint8_t*)>;

std::uint64_t Apply(const Layer& layer, std::uint64_t block) {
    std::uint8_t bytes[BlockSize];
    StoreLittleEndian64(bytes, block);
    layer(bytes, bytes);
    return LoadLittleEndian64(bytes);
}

// The byte substitution of a column layer, read off 32 probe blocks whose eight columns hold
// the values 8q .. 8q+7: column c of the output is the substitute of column c of the input.
void ReadSubstitution(const Layer& layer, std::uint8_t (&substitution)[256]) {
    for (int q = 0; q < 32; ++q) {
        std::uint64_t columns = 0;
        for (int c = 0; c < 8; ++c) {
            columns |= std::uint64_t(8 * q + c) << (8 * c);
        }
        std::uint64_t substituted = Transpose(Apply(layer, Transpose(columns)));
        for (int c = 0; c < 8; ++c) {
            substitution[8 * q + c] = static_cast<std::uint8_t>(substituted >> (8 * c));
        }
    }
}

// Where each single bit goes through a permutation layer.
void ReadPermutation(const Layer& layer, std::uint64_t (&image)[64]) {
    for (int bit = 0; bit < 64; ++bit) {
        image[bit] = Apply(layer, std::uint64_t{1} << bit);
    }
}

void CompileDirection(const std::uint8_t (&substitution)[256], const std::uint64_t (&image)[64],
                      DirectionTables& out) {
    for (int b = 0; b < 256; ++b) {
        out.Last[b] = Transpose(substitution[b]);
    }
    for (int i = 0; i < 8; ++i) {
        for (int b = 0; b < 256; ++b) {
            std::uint64_t substituted = std::uint64_t{substitution[b]} << (8 * i);
            out.Round[i][b] = Transpose(PermuteWord(image, Transpose(substituted)));
        }
    }
}

inline std::uint64_t Step(const StepTable& table, std::uint64_t u) {
    // Paired XORs keep the dependency chain of one step short.
    auto lo = static_cast<std::uint32_t>(u);
    auto hi = static_cast<std::uint32_t>(u >> 32);
    std::uint64_t a = table[0][lo & 0xFF] ^ table[1][(lo >> 8) & 0xFF];
    std::uint64_t b = table[2][(lo >> 16) & 0xFF] ^ table[3][lo >> 24];
    std::uint64_t c = table[4][hi & 0xFF] ^ table[5][(hi >> 8) & 0xFF];
    std::uint64_t d = table[6][(hi >> 16) & 0xFF] ^ table[7][hi >> 24];
    return (a ^ b) ^ (c ^ d);
}

// The last substitution, then back from the transposed domain: byte i of u, substituted,
// becomes column i.
inline std::uint64_t LastStep(const DirectionTables& tables, std::uint64_t u) {
    auto lo = static_cast<std::uint32_t>(u);
    auto hi = static_cast<std::uint32_t>(u >> 32);
    const std::uint64_t* t = tables.Last;
    std::uint64_t a = t[lo & 0xFF] ^ (t[(lo >> 8) & 0xFF] << 1);
    std::uint64_t b = (t[(lo >> 16) & 0xFF] << 2) ^ (t[lo >> 24] << 3);
    std::uint64_t c = (t[hi & 0xFF] << 4) ^ (t[(hi >> 8) & 0xFF] << 5);
    std::uint64_t d = (t[(hi >> 16) & 0xFF] << 6) ^ (t[hi >> 24] << 7);
    return (a ^ b) ^ (c ^ d);
}

// One block, `rounds` substitutions.
inline void TransformOne(const DirectionTables& tables, int rounds, const std::uint8_t* in,
                         std::uint8_t* out) {
    std::uint64_t u = Transpose(LoadLittleEndian64(in));
    for (int round = 1; round < rounds; ++round) {
        u = Step(tables.Round, u);
    }
    StoreLittleEndian64(out, LastStep(tables, u));
}

// Blocks k, k+7, k+14, ... get the same number of rounds, so a run of ScheduleLength * Chains
// blocks is seven groups of independent chains that the processor can overlap.
// Eight chains give the out-of-order core enough independent lookups to hide their latency.
constexpr int Chains = 8;

inline void TransformRun(const DirectionTables& tables,
                         const std::array<int, ScheduleLength>& counts, unsigned phase,
                         const std::uint8_t* in, std::uint8_t* out) {
    constexpr std::size_t Stride = ScheduleLength * BlockSize;
    for (unsigned k = 0; k < ScheduleLength; ++k) {
        std::uint64_t u[Chains];
#pragma GCC unroll 8
        for (int c = 0; c < Chains; ++c) {
            u[c] = Transpose(LoadLittleEndian64(in + BlockSize * k + c * Stride));
        }
        const int rounds = counts[(phase + k) % ScheduleLength];
        for (int round = 1; round < rounds; ++round) {
#pragma GCC unroll 8
            for (int c = 0; c < Chains; ++c) {
                u[c] = Step(tables.Round, u[c]);
            }
        }
#pragma GCC unroll 8
        for (int c = 0; c < Chains; ++c) {
            StoreLittleEndian64(out + BlockSize * k + c * Stride, LastStep(tables, u[c]));
        }
    }
}

void TransformBlocks(const DirectionTables& tables, const std::array<int, ScheduleLength>& counts,
                     const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount,
                     std::uint64_t firstBlockIndex) {
    const auto phase = static_cast<unsigned>(firstBlockIndex % ScheduleLength);
    std::size_t k = 0;
    for (; k + ScheduleLength * Chains <= blockCount; k += ScheduleLength * Chains) {
        // Each run is a whole number of schedules long, so every run starts at the same phase.
        TransformRun(tables, counts, phase, in + BlockSize * k, out + BlockSize * k);
    }
    for (; k < blockCount; ++k) {
        TransformOne(tables, counts[(phase + k) % ScheduleLength], in + BlockSize * k,
                     out + BlockSize * k);
    }
}

}  // namespace

BulkPath StartingBulkPath(const char* portableSetting, bool fastSupported) {
    const bool forced = portableSetting != nullptr && *portableSetting != '\0' &&
                        std::strcmp(portableSetting, "0") != 0;
    return forced || !fastSupported ? BulkPath::Portable : BulkPath::Fast;
}

namespace {

// The bulk path in use; the choice is made once, at the first call.
std::atomic<BulkPath>& ChosenBulkPath() {
    static std::atomic<BulkPath> chosen =
        StartingBulkPath(std::getenv("JIAMI_PORTABLE"), Avx512Supported());
    return chosen;
}

// After the last whole run of the vector path, fewer blocks than this go through the tables:
// with the vector path some 4 to 5 times as fast, a padded run costs more below about a
// quarter of a run.
constexpr std::size_t Avx512MinimumTail = Avx512RunBlocks / 4;

void Dispatch(const DirectionTables& tables, const Avx512Direction& wide,
              const std::array<int, ScheduleLength>& counts, const std::uint8_t* in,
              std::uint8_t* out, std::size_t blockCount, std::uint64_t firstBlockIndex) {
    if (ChosenBulkPath().load(std::memory_order_relaxed) == BulkPath::Portable) {
        TransformBlocks(tables, counts, in, out, blockCount, firstBlockIndex);
        return;
    }
    const std::size_t tail = blockCount % Avx512RunBlocks;
    const std::size_t vector = tail < Avx512MinimumTail ? blockCount - tail : blockCount;
    TransformBlocksAvx512(wide, counts, in, out, vector, firstBlockIndex);
    if (vector < blockCount) {
        TransformBlocks(tables, counts, in + BlockSize * vector, out + BlockSize * vector,
                        blockCount - vector, firstBlockIndex + vector);
    }
}

}  // namespace

NetworkReading ReadNetwork(const KeyTables& key) {
    NetworkReading reading{};
    ReadSubstitution(
        [&](const std::uint8_t* in, std::uint8_t* out) { ColumnSubstitute(key, in, out); },
        reading.Substitution);
    ReadSubstitution(
        [&](const std::uint8_t* in, std::uint8_t* out) { ColumnSubstituteInverse(key, in, out); },
        reading.InverseSubstitution);
    ReadPermutation([&](const std::uint8_t* in, std::uint8_t* out) { PermuteBits(key, in, out); },
                    reading.PermutationImage);
    ReadPermutation(
        [&](const std::uint8_t* in, std::uint8_t* out) { PermuteBitsInverse(key, in, out); },
        reading.InversePermutationImage);
    for (std::size_t phase = 0; phase < ScheduleLength; ++phase) {
        reading.RoundCounts[phase] = key.RoundCount(phase);
    }
    return reading;
}

std::unique_ptr<const FastTables> CompileFastTables(const NetworkReading& reading) {
    auto fast = std::make_unique<FastTables>();
    CompileDirection(reading.Substitution, reading.PermutationImage, fast->Encrypt);
    CompileDirection(reading.InverseSubstitution, reading.InversePermutationImage, fast->Decrypt);
    fast->RoundCounts = reading.RoundCounts;
    if (Avx512Supported()) {
        CompileAvx512Direction(reading.Substitution, reading.PermutationImage,
                               fast->Avx512.Encrypt);
        CompileAvx512Direction(reading.InverseSubstitution, reading.InversePermutationImage,
                               fast->Avx512.Decrypt);
    }
    return fast;
}

void EncryptBlocks(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t blockCount, std::uint64_t firstBlockIndex) {
    const FastTables& fast = KeyTablesAccess::Fast(key);
    Dispatch(fast.Encrypt, fast.Avx512.Encrypt, fast.RoundCounts, in, out, blockCount,
             firstBlockIndex);
}

void DecryptBlocks(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t blockCount, std::uint64_t firstBlockIndex) {
    const FastTables& fast = KeyTablesAccess::Fast(key);
    Dispatch(fast.Decrypt, fast.Avx512.Decrypt, fast.RoundCounts, in, out, blockCount,
             firstBlockIndex);
}

bool FastBulkPathSupported() {
    return Avx512Supported();
}

BulkPath ActiveBulkPath() {
    return ChosenBulkPath().load(std::memory_order_relaxed);
}

BulkPath SelectBulkPath(BulkPath wanted) {
    const BulkPath path =
        wanted == BulkPath::Fast && !Avx512Supported() ? BulkPath::Portable : wanted;
    ChosenBulkPath().store(path, std::memory_order_relaxed);
    return path;
}

}  // namespace jiami
