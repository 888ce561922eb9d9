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
//   seven groups of 64 that do, by a barrel shifter of blends.
#include "cipher/fast_avx512.h"

#include <bit>
#include <cstring>

#include "cipher/avx512.h"

namespace jiami {

void CompileAvx512Direction(const std::uint8_t (&substitution)[256],
                            const std::uint64_t (&image)[64], Avx512Direction& out) {
    std::memcpy(out.Substitution, substitution, 256);
    auto reversedBits = [](int v) {
        int r = 0;
        for (int bit = 0; bit < 8; ++bit) {
            r |= ((v >> bit) & 1) << (7 - bit);
        }
        return static_cast<std::uint8_t>(r);
    };
    for (int v = 0; v < 256; ++v) {
        out.First[v] = substitution[reversedBits(v)];
        out.Last[v] = reversedBits(substitution[v]);
        out.Only[v] = reversedBits(substitution[reversedBits(v)]);
    }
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

// Byte 8r + c takes byte 8r + 7 - c.
constexpr int ReversedInQword(int i) {
    return (i & ~7) | (7 - (i & 7));
}

// The byte permute that leaves a register of eight blocks' transposes, after `rounds`
// substitutions, ready for the last transpose: the blocks' order in each qword put back (after
// an even number of substitutions), the 8x8 byte matrix transposed, and each qword's bytes
// reversed.
struct ExitIndices {
    alignas(64) std::uint8_t Odd[64];
    alignas(64) std::uint8_t Even[64];
};

constexpr ExitIndices MakeExitIndices() {
    ExitIndices e{};
    for (int i = 0; i < 64; ++i) {
        const int t = TransposedByteIndex[ReversedInQword(i)];
        e.Odd[i] = static_cast<std::uint8_t>(t);
        e.Even[i] = static_cast<std::uint8_t>(ReversedInQword(t));
    }
    return e;
}

alignas(64) constexpr ExitIndices Exit = MakeExitIndices();

// Byte k of each qword is the unit vector of bit 7 - k: the affine instruction with the data as
// its matrix then transposes it with its bytes and their bits reversed.
constexpr std::uint64_t ReversedUnitBytes = 0x0102040810204080ull;

// The permutation between two substitutions, then the substitution `sub`.
JIAMI_AVX512_INLINE __m512i Step(__m512i unit, __m512i between, const SubstitutionRegisters& sub,
                                 __m512i x) {
    const __m512i bits =
        _mm512_permutexvar_epi8(between, _mm512_gf2p8affine_epi64_epi8(unit, x, 0));
    return Substitute(sub, _mm512_gf2p8affine_epi64_epi8(unit, bits, 0));
}

// Eight registers of eight blocks each, as the affine transpose of the regrouping leaves them,
// through `rounds` substitutions, and back to plain blocks. Each register is worked on as the
// key search works on its known blocks: qword r holds byte r of each block's transpose, so
// that a substitution is two two-table byte permutes, and the permutation between
// substitutions is a byte permute between two affine transposes (each of which reverses the
// blocks' order in a qword). The bit reversals the transposes into and out of this form need
// are folded into the first and the last substitution's tables.
JIAMI_AVX512_INLINE void TransformEights(const Avx512Direction& t, const SubstitutionRegisters& s,
                                         int rounds, __m512i (&blocks)[8]) {
    const __m512i unit = _mm512_set1_epi64(static_cast<long long>(UnitBytes));
    const __m512i byteIndex = _mm512_load_si512(TransposedByteIndex);
    const __m512i between = _mm512_load_si512(t.Between);
    __m512i x[8];
    {
        const SubstitutionRegisters first = LoadSubstitution(rounds == 1 ? t.Only : t.First);
#pragma GCC unroll 8
        for (int a = 0; a < 8; ++a) {
            x[a] = Substitute(first, _mm512_permutexvar_epi8(byteIndex, blocks[a]));
        }
    }
    for (int round = 1; round < rounds - 1; ++round) {
#pragma GCC unroll 8
        for (int a = 0; a < 8; ++a) {
            x[a] = Step(unit, between, s, x[a]);
        }
    }
    if (rounds > 1) {
        const SubstitutionRegisters last = LoadSubstitution(t.Last);
#pragma GCC unroll 8
        for (int a = 0; a < 8; ++a) {
            x[a] = Step(unit, between, last, x[a]);
        }
    }
    const __m512i exit = _mm512_load_si512(rounds % 2 == 0 ? Exit.Even : Exit.Odd);
    const __m512i reversedUnit = _mm512_set1_epi64(static_cast<long long>(ReversedUnitBytes));
#pragma GCC unroll 8
    for (int a = 0; a < 8; ++a) {
        blocks[a] =
            _mm512_gf2p8affine_epi64_epi8(reversedUnit, _mm512_permutexvar_epi8(exit, x[a]), 0);
    }
}

// In a stretch of 7 registers (56 blocks, a multiple of 7), register d lane l holds a block of
// phase (d + l) mod 7; lane 7 repeats lane 0's phase because a register holds one block more
// than a schedule. Regrouping by phase rotates lane l of the seven registers by l places, which
// a barrel shifter does in three steps of seven blends: by 1 the lanes with bit 0 of l set, by 2
// those with bit 1, by 4 those with bit 2 (lane 7 goes round once, back where it was).
static_assert(ScheduleLength == 7, "the regrouping assumes eight lanes = one schedule + 1");
constexpr int Phases = static_cast<int>(ScheduleLength);

// Register p takes, in the lanes whose index has bit `step` set, register p - 2^step
// (`direction` 1) or p + 2^step (`direction` -1), modulo 7.
template <int direction>
JIAMI_AVX512_INLINE void RotateLanes(__m512i (&x)[ScheduleLength]) {
#pragma GCC unroll 3
    for (int step = 0; step < 3; ++step) {
        const auto lanes = static_cast<__mmask8>(step == 0 ? 0xaa : step == 1 ? 0xcc : 0xf0);
        const int shift = ((direction * (1 << step)) % Phases + Phases) % Phases;
        __m512i y[ScheduleLength];
#pragma GCC unroll 8
        for (int p = 0; p < Phases; ++p) {
            y[p] = _mm512_mask_mov_epi64(x[p], lanes, x[(p - shift + Phases) % Phases]);
        }
#pragma GCC unroll 8
        for (int p = 0; p < Phases; ++p) {
            x[p] = y[p];
        }
    }
}

// One run of 448 blocks; block q of the run has round count `rounds[q mod 7]`. (Merge-masked
// and zero-masked loads measured slower than blends.)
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
        RotateLanes<1>(z);
#pragma GCC unroll 8
        for (int p = 0; p < Phases; ++p) {
            grouped[p][a] = _mm512_gf2p8affine_epi64_epi8(unit, z[p], 0);
        }
    }
    for (int p = 0; p < Phases; ++p) {
        TransformEights(t, s, rounds[p], grouped[p]);
    }
    for (int a = 0; a < 8; ++a) {
        __m512i z[ScheduleLength];
#pragma GCC unroll 8
        for (int p = 0; p < Phases; ++p) {
            z[p] = grouped[p][a];
        }
        RotateLanes<-1>(z);
#pragma GCC unroll 8
        for (int d = 0; d < Phases; ++d) {
            _mm512_storeu_si512(out + 64 * (Phases * a + d), z[d]);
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
