// SPDX-License-Identifier: MIT
// Inside the cipher library: the bulk path on AVX-512 (VBMI and GFNI), for processors that
// have it. Its tables are compiled from what the network does, read off it beforehand: the
// byte substitution of a column layer, where a permutation layer sends each single bit, and
// the seven round counts. Output is byte for byte that of the table path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cipher/cipher.h"

namespace jiami {

// One direction: its substitution, and its permutation in the transposed domain.
struct Avx512Direction {
    alignas(64) std::uint8_t Substitution[256];
    // The first and the last substitution of a block take in, or give out, bytes with their
    // bits reversed, as the transposes into and out of the registers leave them; Only is the
    // substitution of a single round, which does both.
    alignas(64) std::uint8_t First[256];
    alignas(64) std::uint8_t Last[256];
    alignas(64) std::uint8_t Only[256];
    // The permutation between substitutions as a byte permute of a register of eight blocks
    // whose qwords have been bit-transposed.
    alignas(64) std::uint8_t Between[64];
};

struct Avx512Tables {
    Avx512Direction Encrypt;
    Avx512Direction Decrypt;
};

// Whether this processor and the operating system run the AVX-512 path. Asked once.
bool Avx512Supported();

// `substitution`: what the column layer does to a column value; `image[i]`: where the
// permutation layer moves the single bit i (as a 64-bit word, bit 8r+c = bit c of byte r).
void CompileAvx512Direction(const std::uint8_t (&substitution)[256],
                            const std::uint64_t (&image)[64], Avx512Direction& out);

// `blockCount` blocks through `direction`, the first with index `firstBlockIndex`. Runs of
// 448 blocks go through the vector registers; a last shorter run is padded into a scratch run.
// Call only where Avx512Supported(). `in` may be `out`.
void TransformBlocksAvx512(const Avx512Direction& direction,
                           const std::array<int, ScheduleLength>& counts, const std::uint8_t* in,
                           std::uint8_t* out, std::size_t blockCount,
                           std::uint64_t firstBlockIndex);

// Blocks per run of the vector path: 64 blocks of each of the schedule's round counts.
inline constexpr std::size_t Avx512RunBlocks = ScheduleLength * 64;

}  // namespace jiami
