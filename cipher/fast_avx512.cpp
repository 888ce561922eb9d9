// SPDX-License-Identifier: MIT
// The bulk path on AVX-512.
//
// As in the table path, n rounds are T S (L S)^(n-1) T: transpose the block's bit matrix,
// substitute every byte, and between substitutions apply the linear map L = T P T. Here, as in
// the key search's loop:
// - a register holds eight blocks, qword r holding byte r of each block's transpose (the GF(2)
//   affine instruction with the blocks as the matrices transposes eight of them at once, a
//   byte permute and a bit reversal put the bytes in place);
// - a substitution is two two-table byte permutes of the register;
// - L is a byte permute between two affine transposes: the first turns the register into 64
//   bytes, byte n holding bit n of every block, which the byte permute moves as L moves the
//   bits, and the second turns them back; each transpose reverses the blocks' order in a qword,
//   so after an even number of substitutions the blocks stand in reverse order;
// - blocks k, k+7, k+14, ... share a round count, so a run of 448 blocks is regrouped into
//   seven groups of 64 that do.
#include "cipher/fast_avx512.h"

#include <bit>
#include <cstring>

#include "cipher/avx512.h"

namespace jiami {

void CompileAvx512Direction(const std::uint8_t (&substitution)[256],
                            const std::uint64_t (&image)[64], Avx512Direction& out) {
    std::memcpy(out.Substitution, substitution, 256);
    // Output bit j of the permutation takes input bit from[j]; between substitutions, in the
    // transposed domain, output bit j takes t(from[t(j)]); its bytes reversed in each qword (as
    // the affine transpose leaves them).
    std::uint8_t from[64] = {};
    for (int bit = 0; bit < 64; ++bit) {
        // Each image is a single bit of the 64 (a bit permutation).
        from[std::countr_zero(image[bit]) & 63] = static_cast<std::uint8_t>(bit);
    }
    auto transposedBit = [](int n) { return ((n & 7) << 3) | (n >> 3); };
    for (int j = 0; j < 64; ++j) {
        const int reversed = (j & ~7) | (7 - (j & 7));
        out.Between[j] = static_cast<std::uint8_t>(transposedBit(from[transposedBit(reversed)]));
    }
}

#ifdef JIAMI_HAVE_AVX512

bool Avx512Supported() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni");
    }();
    return supported;
}

namespace {

// Eight registers of eight blocks each, as the affine transpose of the regrouping leaves them,
// through `rounds` substitutions, and back to plain blocks. Each register is worked on as the
// key search works on its known blocks: qword r holds byte r of each block's transpose, so
// that a substitution is two two-table byte permutes, and the permutation between
// substitutions is a byte permute between two affine transposes (each of which reverses the
// blocks' order in a qword).
JIAMI_AVX512_INLINE void TransformEights(const Avx512Direction& t, const SubstitutionRegisters& s,
                                         int rounds, __m512i (&blocks)[8]) {
    const __m512i unit = _mm512_set1_epi64(static_cast<long long>(UnitBytes));
    const __m512i byteIndex = _mm512_load_si512(TransposedByteIndex);
    const __m512i reversed = ReversedInQwords();
    const __m512i between = _mm512_load_si512(t.Between);
    __m512i x[8];
#pragma GCC unroll 8
    for (int a = 0; a < 8; ++a) {
        // The bits of each byte back in order (the affine instruction with the unit matrix).
        x[a] = Substitute(s, _mm512_gf2p8affine_epi64_epi8(
                                 _mm512_permutexvar_epi8(byteIndex, blocks[a]), unit, 0));
    }
    for (int round = 1; round < rounds; ++round) {
#pragma GCC unroll 8
        for (int a = 0; a < 8; ++a) {
            const __m512i bits =
                _mm512_permutexvar_epi8(between, _mm512_gf2p8affine_epi64_epi8(unit, x[a], 0));
            x[a] = Substitute(s, _mm512_gf2p8affine_epi64_epi8(unit, bits, 0));
        }
    }
#pragma GCC unroll 8
    for (int a = 0; a < 8; ++a) {
        __m512i y = rounds % 2 == 0 ? _mm512_permutexvar_epi8(reversed, x[a]) : x[a];
        y = _mm512_permutexvar_epi8(byteIndex, _mm512_gf2p8affine_epi64_epi8(y, unit, 0));
        // The inverse of the affine transpose is the transpose again with the bytes and their
        // bits reversed.
        y = _mm512_gf2p8affine_epi64_epi8(_mm512_gf2p8affine_epi64_epi8(unit, y, 0), unit, 0);
        blocks[a] = _mm512_permutexvar_epi8(reversed, y);
    }
}

// Lanes l of a register of eight blocks with (phase - l) mod 7 = source: in a stretch of 7
// registers (56 blocks, a multiple of 7), register d lane l holds a block of phase (d + l) mod 7.
// Lane 7 repeats lane 0's phase because a register holds one block more than a schedule.
static_assert(ScheduleLength == 7, "the lane masks assume eight lanes = one schedule + 1");
constexpr int Phases = static_cast<int>(ScheduleLength);

constexpr __mmask8 PhaseLanes(int phase, int source) {
    int lane = ((phase - source) % Phases + Phases) % Phases;
    return static_cast<__mmask8>((1u << lane) | (lane == 0 ? 0x80u : 0u));
}

// One run of 448 blocks; block q of the run has round count `rounds[q mod 7]`. (Merge-masked
// and zero-masked loads measured slower than these blends.)
JIAMI_AVX512 void TransformRun(const Avx512Direction& t, const SubstitutionRegisters& s,
                               const int (&rounds)[ScheduleLength], const std::uint8_t* in,
                               std::uint8_t* out) {
    const __m512i unit = _mm512_set1_epi64(static_cast<long long>(UnitBytes));
    // grouped[p][a]: eight blocks of phase p from the a-th stretch of 56 blocks, transposed.
    __m512i grouped[ScheduleLength][8];
    for (int a = 0; a < 8; ++a) {
        __m512i z[ScheduleLength];
#pragma GCC unroll 8
        for (int d = 0; d < Phases; ++d) {
            z[d] = _mm512_loadu_si512(in + 64 * (Phases * a + d));
        }
#pragma GCC unroll 8
        for (int p = 0; p < Phases; ++p) {
            __m512i x = z[p];
#pragma GCC unroll 8
            for (int d = 0; d < Phases; ++d) {
                if (d != p) {
                    x = _mm512_mask_mov_epi64(x, PhaseLanes(p, d), z[d]);
                }
            }
            grouped[p][a] = _mm512_gf2p8affine_epi64_epi8(unit, x, 0);
        }
    }
    for (int p = 0; p < Phases; ++p) {
        TransformEights(t, s, rounds[p], grouped[p]);
    }
    for (int a = 0; a < 8; ++a) {
#pragma GCC unroll 8
        for (int d = 0; d < Phases; ++d) {
            __m512i z = grouped[d][a];
#pragma GCC unroll 8
            for (int p = 0; p < Phases; ++p) {
                if (p != d) {
                    z = _mm512_mask_mov_epi64(z, PhaseLanes(p, d), grouped[p][a]);
                }
            }
            _mm512_storeu_si512(out + 64 * (Phases * a + d), z);
        }
    }
}

}  // namespace

JIAMI_AVX512 void TransformBlocksAvx512(const Avx512Direction& direction,
                                        const std::array<int, ScheduleLength>& counts,
                                        const std::uint8_t* in, std::uint8_t* out,
                                        std::size_t blockCount, std::uint64_t firstBlockIndex) {
    const SubstitutionRegisters s = LoadSubstitution(direction.Substitution);
    // Every run is 448 blocks, a whole number of schedules, so all runs start at the same phase.
    const auto phase = static_cast<std::size_t>(firstBlockIndex % ScheduleLength);
    int rounds[ScheduleLength];
    for (std::size_t q = 0; q < ScheduleLength; ++q) {
        rounds[q] = counts[(phase + q) % ScheduleLength];
    }
    std::size_t k = 0;
    for (; k + Avx512RunBlocks <= blockCount; k += Avx512RunBlocks) {
        TransformRun(direction, s, rounds, in + BlockSize * k, out + BlockSize * k);
    }
    if (k < blockCount) {
        alignas(64) std::uint8_t scratch[BlockSize * Avx512RunBlocks] = {};
        const std::size_t bytes = BlockSize * (blockCount - k);
        std::memcpy(scratch, in + BlockSize * k, bytes);
        TransformRun(direction, s, rounds, scratch, scratch);
        std::memcpy(out + BlockSize * k, scratch, bytes);
    }
}

#else

bool Avx512Supported() {
    return false;
}

// Never called: the dispatch asks Avx512Supported() first.
void TransformBlocksAvx512(const Avx512Direction&, const std::array<int, ScheduleLength>&,
                           const std::uint8_t*, std::uint8_t*, std::size_t, std::uint64_t) {}

#endif

}  // namespace jiami
