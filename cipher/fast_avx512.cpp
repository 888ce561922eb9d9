// SPDX-License-Identifier: MIT
// The bulk path on AVX-512.
//
// As in the table path, n rounds are T S (L S)^(n-1) T: transpose the block's bit matrix,
// substitute every byte, and between substitutions apply the linear map L = T P T. Here:
// - T is one GF(2) affine instruction per eight blocks, with the blocks as the matrices; it
//   yields the transpose with the bits of every byte reversed, so the substitution and L are
//   compiled for that bit order (R S R and R L R, R reversing the bits of each byte);
// - 64 blocks of one round count are byte-sliced into 8 registers, register k holding byte k
//   of every block, so that a substitution is two two-table byte permutes per register, and L
//   is, for each output byte, the XOR over input bytes of an affine instruction with an 8x8
//   bit matrix;
// - blocks k, k+7, k+14, ... share a round count, so a run of 448 blocks is regrouped into
//   seven groups of 64 that do.
#include "cipher/fast_avx512.h"

#include <cstring>

#include "cipher/avx512.h"
#include "cipher/bit_matrix.h"

namespace jiami {

namespace {

std::uint8_t ReverseBits(std::uint8_t v) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i) {
        r = static_cast<std::uint8_t>(r | (((v >> i) & 1) << (7 - i)));
    }
    return r;
}

std::uint64_t ReverseBitsOfBytes(std::uint64_t x) {
    std::uint64_t y = 0;
    for (int i = 0; i < 8; ++i) {
        y |= std::uint64_t{ReverseBits(static_cast<std::uint8_t>(x >> (8 * i)))} << (8 * i);
    }
    return y;
}

}  // namespace

void CompileAvx512Direction(const std::uint8_t (&substitution)[256],
                            const std::uint64_t (&image)[64], Avx512Direction& out) {
    for (int v = 0; v < 256; ++v) {
        out.Substitution[v] = ReverseBits(substitution[ReverseBits(static_cast<std::uint8_t>(v))]);
    }
    // The affine instruction computes output bit i of a byte as the parity of the input byte
    // ANDed with byte 7-i of the matrix.
    for (auto& row : out.Matrix) {
        for (auto& m : row) {
            m = 0;
        }
    }
    for (int k = 0; k < 8; ++k) {
        for (int b = 0; b < 8; ++b) {
            std::uint64_t probe = ReverseBitsOfBytes(std::uint64_t{1} << (8 * k + b));
            std::uint64_t moved =
                ReverseBitsOfBytes(Transpose(PermuteWord(image, Transpose(probe))));
            for (int j = 0; j < 8; ++j) {
                for (int i = 0; i < 8; ++i) {
                    if ((moved >> (8 * j + i)) & 1) {
                        out.Matrix[j][k] |= std::uint64_t{1} << (8 * (7 - i) + b);
                    }
                }
            }
        }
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

// The block bytes as bit matrices with UnitBytes; ReversedUnitBytes, bit 7-k in byte k, undoes
// the bit reversal on the way out.
constexpr std::uint64_t ReversedUnitBytes = 0x0102040810204080ull;

// r[a] qword i  <->  r[i] qword a.
JIAMI_AVX512_INLINE void TransposeQwords(__m512i (&r)[8]) {
    __m512i a = _mm512_unpacklo_epi64(r[0], r[1]);
    __m512i b = _mm512_unpackhi_epi64(r[0], r[1]);
    __m512i c = _mm512_unpacklo_epi64(r[2], r[3]);
    __m512i d = _mm512_unpackhi_epi64(r[2], r[3]);
    __m512i e = _mm512_unpacklo_epi64(r[4], r[5]);
    __m512i f = _mm512_unpackhi_epi64(r[4], r[5]);
    __m512i g = _mm512_unpacklo_epi64(r[6], r[7]);
    __m512i h = _mm512_unpackhi_epi64(r[6], r[7]);
    __m512i ac0 = _mm512_shuffle_i64x2(a, c, 0x88);  // columns 0, 4 of rows 0..3
    __m512i ac1 = _mm512_shuffle_i64x2(a, c, 0xDD);  // columns 2, 6
    __m512i bd0 = _mm512_shuffle_i64x2(b, d, 0x88);  // columns 1, 5
    __m512i bd1 = _mm512_shuffle_i64x2(b, d, 0xDD);  // columns 3, 7
    __m512i eg0 = _mm512_shuffle_i64x2(e, g, 0x88);
    __m512i eg1 = _mm512_shuffle_i64x2(e, g, 0xDD);
    __m512i fh0 = _mm512_shuffle_i64x2(f, h, 0x88);
    __m512i fh1 = _mm512_shuffle_i64x2(f, h, 0xDD);
    r[0] = _mm512_shuffle_i64x2(ac0, eg0, 0x88);
    r[4] = _mm512_shuffle_i64x2(ac0, eg0, 0xDD);
    r[2] = _mm512_shuffle_i64x2(ac1, eg1, 0x88);
    r[6] = _mm512_shuffle_i64x2(ac1, eg1, 0xDD);
    r[1] = _mm512_shuffle_i64x2(bd0, fh0, 0x88);
    r[5] = _mm512_shuffle_i64x2(bd0, fh0, 0xDD);
    r[3] = _mm512_shuffle_i64x2(bd1, fh1, 0x88);
    r[7] = _mm512_shuffle_i64x2(bd1, fh1, 0xDD);
}

// x through the bit matrix at `matrix`, read straight from memory and repeated over the lanes.
// (Left to itself the compiler keeps the 64 matrices as whole registers on the stack and loads
// 64 bytes for each use; the 8-byte broadcast operand measured some 15% faster overall.)
JIAMI_AVX512_INLINE __m512i Affine(__m512i x, const std::uint64_t* matrix) {
    __m512i r;
    asm("vgf2p8affineqb $0, %2%{1to8%}, %1, %0" : "=v"(r) : "v"(x), "m"(*matrix));
    return r;
}

// Output byte j is the XOR over input bytes k of byte k through Matrix[j][k]. (Skipping the
// zero matrices, with branches or lists, measured slower than doing all 64.)
JIAMI_AVX512_INLINE void Permute(const Avx512Direction& t, __m512i (&y)[8]) {
    __m512i z[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        const std::uint64_t* m = t.Matrix[j];
        __m512i acc = _mm512_ternarylogic_epi64(Affine(y[0], &m[0]), Affine(y[1], &m[1]),
                                                Affine(y[2], &m[2]), 0x96);
        acc = _mm512_ternarylogic_epi64(acc, Affine(y[3], &m[3]), Affine(y[4], &m[4]), 0x96);
        acc = _mm512_ternarylogic_epi64(acc, Affine(y[5], &m[5]), Affine(y[6], &m[6]), 0x96);
        z[j] = _mm512_xor_si512(acc, Affine(y[7], &m[7]));
    }
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        y[j] = z[j];
    }
}

JIAMI_AVX512_INLINE void SubstituteAll(const SubstitutionRegisters& s, __m512i (&y)[8]) {
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        y[k] = Substitute(s, y[k]);
    }
}

// 64 transposed blocks (8 registers of 8 blocks each) through `rounds` substitutions.
JIAMI_AVX512_INLINE void TransformGroup(const Avx512Direction& t, const SubstitutionRegisters& s,
                                        int rounds, __m512i (&blocks)[8]) {
    const __m512i byteIndex = _mm512_load_si512(TransposedByteIndex);
    __m512i y[8];
#pragma GCC unroll 8
    for (int a = 0; a < 8; ++a) {
        y[a] = _mm512_permutexvar_epi8(byteIndex, blocks[a]);
    }
    TransposeQwords(y);  // y[k]: byte k of all 64 blocks
    SubstituteAll(s, y);
    for (int round = 1; round < rounds; ++round) {
        Permute(t, y);
        SubstituteAll(s, y);
    }
    // Back, with the byte order of each block reversed for the output transpose.
    __m512i w[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        w[k] = y[7 - k];
    }
    TransposeQwords(w);
#pragma GCC unroll 8
    for (int a = 0; a < 8; ++a) {
        blocks[a] = _mm512_permutexvar_epi8(byteIndex, w[a]);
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
    const __m512i reversedUnit = _mm512_set1_epi64(static_cast<long long>(ReversedUnitBytes));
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
        TransformGroup(t, s, rounds[p], grouped[p]);
#pragma GCC unroll 8
        for (int a = 0; a < 8; ++a) {
            grouped[p][a] = _mm512_gf2p8affine_epi64_epi8(reversedUnit, grouped[p][a], 0);
        }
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
