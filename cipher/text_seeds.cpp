// SPDX-License-Identifier: MIT
// The seed loop of a text-only search, portable and on AVX-512.
//
// The seed walk keeps each seed's S and P; decryption needs their inverses, which follow the
// walk here: a step changes few entries of S and P, found by comparing with the tables of the
// step before. Decryption runs in the transposed domain, as the known-text loop runs
// encryption: n rounds of decryption are T S^-1 (L^-1 S^-1)^(n-1) T with L = T P T, and each
// round's result is transposed back to test its bytes.
#include "cipher/text_seeds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>

#include "cipher/avx512.h"
#include "cipher/bit_matrix.h"
#include "cipher/fast_avx512.h"
#include "cipher/seed_tables.h"
#include "cipher/seed_walk.h"

namespace jiami {

namespace {

// The inverses of one walk's tables, kept up to date step by step.
class InverseTables {
  public:
    template <bool Vector = false>
    void Follow(const SeedWalk& walk) {
        const auto& s = walk.Substitution();
        const auto& p = walk.Permutation();
        if (!started_) {
            substitution_ = s;
            permutation_ = p;
            for (std::size_t j = 0; j < 256; ++j) {
                substitutionInverse_[s[j]] = static_cast<std::uint8_t>(j);
            }
            for (std::size_t j = 0; j < 64; ++j) {
                permutationInverse_[p[j]] = static_cast<std::uint8_t>(j);
            }
            started_ = true;
            return;
        }
#ifdef JIAMI_HAVE_AVX512
        if constexpr (Vector) {
            UpdateVector(s.data(), substitution_.data(), substitutionInverse_.data(), 4);
            UpdateVector(p.data(), permutation_.data(), permutationInverse_.data(), 1);
            return;
        }
#endif
        Update(s.data(), substitution_.data(), substitutionInverse_.data(), 256);
        Update(p.data(), permutation_.data(), permutationInverse_.data(), 64);
    }

    const std::array<std::uint8_t, 256>& SubstitutionInverse() const noexcept {
        return substitutionInverse_;
    }
    // Input bit j of the permutation layer goes to output bit PermutationInverse()[j].
    const std::array<std::uint8_t, 64>& PermutationInverse() const noexcept {
        return permutationInverse_;
    }

  private:
    static void Update(const std::uint8_t* now, std::uint8_t* before, std::uint8_t* inverse,
                       std::size_t size) {
        for (std::size_t i = 0; i < size; i += 8) {
            std::uint64_t a;
            std::uint64_t b;
            std::memcpy(&a, now + i, 8);
            std::memcpy(&b, before + i, 8);
            for (std::uint64_t changed = a ^ b; changed != 0;) {
                const std::size_t j = i + static_cast<std::size_t>(std::countr_zero(changed)) / 8;
                changed &= ~(std::uint64_t{0xFF} << (8 * (j - i)));
                before[j] = now[j];
                inverse[now[j]] = static_cast<std::uint8_t>(j);
            }
        }
    }

#ifdef JIAMI_HAVE_AVX512
    // The same, 64 bytes at a time: a step changes a few entries, found by one compare each.
    JIAMI_AVX512 static void UpdateVector(const std::uint8_t* now, std::uint8_t* before,
                                          std::uint8_t* inverse, int vectors) {
        for (int v = 0; v < vectors; ++v) {
            const __m512i a = _mm512_load_si512(now + 64 * v);
            std::uint64_t changed =
                _cvtmask64_u64(_mm512_cmpneq_epi8_mask(a, _mm512_load_si512(before + 64 * v)));
            if (changed == 0) {
                continue;
            }
            _mm512_store_si512(before + 64 * v, a);
            for (; changed != 0; changed &= changed - 1) {
                const std::size_t j = 64 * static_cast<std::size_t>(v) +
                                      static_cast<std::size_t>(std::countr_zero(changed));
                inverse[now[j]] = static_cast<std::uint8_t>(j);
            }
        }
    }
#endif

    alignas(64) std::array<std::uint8_t, 256> substitutionInverse_{};
    alignas(64) std::array<std::uint8_t, 64> permutationInverse_{};
    alignas(64) std::array<std::uint8_t, 256> substitution_{};
    alignas(64) std::array<std::uint8_t, 64> permutation_{};
    bool started_ = false;
};

// The inverses of the two walks WalkSeeds runs side by side.
struct WalkInverses {
    const SeedWalk* walks[2] = {nullptr, nullptr};
    InverseTables inverses[2];

    template <bool Vector = false>
    const InverseTables& Follow(const SeedWalk& walk) {
        std::size_t w = walks[0] == &walk ? 0 : walks[1] == &walk ? 1 : walks[0] == nullptr ? 0 : 1;
        walks[w] = &walk;
        inverses[w].Follow<Vector>(walk);
        return inverses[w];
    }
};

constexpr int TransposedBit(int n) {
    return ((n & 7) << 3) | (n >> 3);
}

bool AllTextBytes(std::uint64_t word) {
    for (int i = 0; i < 8; ++i) {
        if (!TextByte(static_cast<std::uint8_t>(word >> (8 * i)))) {
            return false;
        }
    }
    return true;
}

// Bit r-1 where every block decrypts to text bytes with r rounds.
std::uint16_t TextRoundsPortable(const InverseTables& t,
                                 std::span<const std::uint64_t> transposed) {
    // image[i]: where the inverse permutation, in the transposed domain, moves bit i.
    std::uint64_t image[64];
    const auto& inverse = t.PermutationInverse();
    for (int j = 0; j < 64; ++j) {
        const int from = TransposedBit(inverse[static_cast<std::size_t>(TransposedBit(j))]);
        image[from] = std::uint64_t{1} << j;
    }
    const auto& s = t.SubstitutionInverse();
    auto substitute = [&s](std::uint64_t u) {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v |= std::uint64_t{s[(u >> (8 * i)) & 0xFF]} << (8 * i);
        }
        return v;
    };
    std::uint16_t rounds = (1u << MaxRoundCount) - 1;
    for (const std::uint64_t block : transposed) {
        std::uint16_t fits = 0;
        std::uint64_t u = substitute(block);
        for (int r = 1; r <= MaxRoundCount; ++r) {
            if (r > 1) {
                u = substitute(PermuteWord(image, u));
            }
            if (AllTextBytes(Transpose(u))) {
                fits = static_cast<std::uint16_t>(fits | 1u << (r - 1));
            }
        }
        rounds &= fits;
        if (rounds == 0) {
            break;
        }
    }
    return rounds;
}

void MatchPortable(std::uint64_t first, std::uint64_t count, std::span<const TextProbeGroup> groups,
                   std::vector<TextSeedMatch>& matches) {
    std::vector<std::vector<std::uint64_t>> transposed;
    for (const TextProbeGroup& group : groups) {
        transposed.emplace_back();
        for (const Block& b : group) {
            transposed.back().push_back(Transpose(LoadLittleEndian64(b.data())));
        }
    }
    WalkInverses inverses;
    WalkSeeds(first, count, [&](const SeedWalk& walk) {
        const InverseTables& t = inverses.Follow(walk);
        TextSeedMatch match{walk.Seed(), {}};
        for (std::size_t g = 0; g < transposed.size(); ++g) {
            match.rounds[g] = TextRoundsPortable(t, transposed[g]);
            if (match.rounds[g] == 0) {
                return;
            }
        }
        matches.push_back(match);
    });
}

#ifdef JIAMI_HAVE_AVX512

// Byte 8k + q takes byte 8(7 - q) + k: the byte transpose with each qword's bytes reversed, so
// that the transpose after it gives each block's bytes the right way round.
alignas(64) constexpr auto PlainByteIndex = [] {
    std::array<std::uint8_t, 64> index{};
    for (int k = 0; k < 8; ++k) {
        for (int q = 0; q < 8; ++q) {
            index[static_cast<std::size_t>(8 * k + q)] = static_cast<std::uint8_t>(8 * (7 - q) + k);
        }
    }
    return index;
}();

// The eight blocks side by side as the known-text loop holds them: qword r holds byte r of
// each block's transposed word, block p in byte p. Unused places repeat the first block.
JIAMI_AVX512_INLINE __m512i GroupBlocks(std::span<const std::uint64_t> transposed) {
    alignas(64) std::uint8_t bytes[64];
    for (std::size_t p = 0; p < 8; ++p) {
        const std::uint64_t word = transposed[p < transposed.size() ? p : 0];
        for (std::size_t r = 0; r < 8; ++r) {
            bytes[8 * r + p] = static_cast<std::uint8_t>(word >> (8 * r));
        }
    }
    return _mm512_load_si512(bytes);
}

// Whether all 64 bytes are text bytes: 0x20 .. 0xFE but 0x7F (x - 0x20 below 0xDF, which
// leaves out 0xFF and 0x00 .. 0x1F), or tab, line feed, carriage return.
JIAMI_AVX512_INLINE bool AllText(__m512i v) {
    const __mmask64 printable = _mm512_mask_cmpneq_epi8_mask(
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(0x20)),
                               _mm512_set1_epi8(static_cast<char>(0xDF))),
        v, _mm512_set1_epi8(0x7F));
    if (printable == ~__mmask64{0}) {
        return true;
    }
    const __mmask64 space = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x09)) |
                            _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x0A)) |
                            _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x0D));
    return (printable | space) == ~__mmask64{0};
}

// Bit r-1 where every block of `group` decrypts to text bytes with r rounds.
JIAMI_AVX512_INLINE std::uint16_t TextRoundsAvx512(const SubstitutionRegisters& s, __m512i between,
                                                   __m512i group) {
    const __m512i unit = _mm512_set1_epi64(static_cast<long long>(UnitBytes));
    const __m512i plainBytes = _mm512_load_si512(PlainByteIndex.data());
    std::uint16_t rounds = 0;
    __m512i x = Substitute(s, group);
    for (int round = 1; round <= MaxRoundCount; ++round) {
        if (round > 1) {
            const __m512i bits =
                _mm512_permutexvar_epi8(between, _mm512_gf2p8affine_epi64_epi8(unit, x, 0));
            x = Substitute(s, _mm512_gf2p8affine_epi64_epi8(unit, bits, 0));
        }
        const __m512i plain = _mm512_gf2p8affine_epi64_epi8(
            unit, _mm512_permutexvar_epi8(plainBytes, _mm512_gf2p8affine_epi64_epi8(unit, x, 0)),
            0);
        if (AllText(plain)) {
            rounds = static_cast<std::uint16_t>(rounds | 1u << (round - 1));
        }
    }
    return rounds;
}

// Walks whose trials run side by side, as in the known-text loop: a round of one seed waits on
// the round before it, and the other seeds' rounds fill the time.
constexpr std::size_t Walks = 8;

// As TextRoundsAvx512 for each walk, their rounds interleaved: rounds[w] for inverses[w].
JIAMI_AVX512_INLINE void TextRoundsSideBySide(const std::array<InverseTables, Walks>& inverses,
                                              const __m512i (&between)[Walks], __m512i group,
                                              std::uint16_t (&rounds)[Walks]) {
    const __m512i unit = _mm512_set1_epi64(static_cast<long long>(UnitBytes));
    const __m512i plainBytes = _mm512_load_si512(PlainByteIndex.data());
    // t[w]: the state after the round's substitution, transposed within each qword; both the
    // test of its bytes and the next round start from it.
    __m512i t[Walks];
#pragma GCC unroll 8
    for (std::size_t w = 0; w < Walks; ++w) {
        t[w] = _mm512_gf2p8affine_epi64_epi8(
            unit, Substitute(LoadSubstitution(inverses[w].SubstitutionInverse().data()), group), 0);
        rounds[w] = 0;
    }
#pragma GCC unroll 1
    for (int round = 1; round <= MaxRoundCount; ++round) {
#pragma GCC unroll 8
        for (std::size_t w = 0; w < Walks; ++w) {
            const __m512i plain =
                _mm512_gf2p8affine_epi64_epi8(unit, _mm512_permutexvar_epi8(plainBytes, t[w]), 0);
            if (AllText(plain)) {
                rounds[w] = static_cast<std::uint16_t>(rounds[w] | 1u << (round - 1));
            }
            if (round < MaxRoundCount) {
                const __m512i bits = _mm512_permutexvar_epi8(between[w], t[w]);
                t[w] = _mm512_gf2p8affine_epi64_epi8(
                    unit,
                    Substitute(LoadSubstitution(inverses[w].SubstitutionInverse().data()),
                               _mm512_gf2p8affine_epi64_epi8(unit, bits, 0)),
                    0);
            }
        }
    }
}

JIAMI_AVX512 void MatchAvx512(std::uint64_t first, std::uint64_t count,
                              std::span<const TextProbeGroup> groups,
                              std::vector<TextSeedMatch>& matches) {
    __m512i grouped[ScheduleLength];
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::uint64_t transposed[MaxTextProbes];
        for (std::size_t i = 0; i < groups[g].size(); ++i) {
            transposed[i] = Transpose(LoadLittleEndian64(groups[g][i].data()));
        }
        grouped[g] = GroupBlocks(std::span<const std::uint64_t>(transposed, groups[g].size()));
    }
    struct Found {
        std::uint64_t offset;
        TextSeedMatch match;
    };
    std::vector<Found> found;
    std::array<InverseTables, Walks> inverses;
    WalkSeedsSideBySide<Walks>(
        first, count,
        [&](const std::array<SeedWalk, Walks>& walks,
            const std::array<std::uint64_t, Walks>& offsets, std::uint32_t active) JIAMI_AVX512 {
            __m512i between[Walks];
#pragma GCC unroll 8
            for (std::size_t w = 0; w < Walks; ++w) {
                inverses[w].Follow<true>(walks[w]);
                between[w] = Between(inverses[w].PermutationInverse().data());
            }
            std::uint16_t firstGroup[Walks];
            TextRoundsSideBySide(inverses, between, grouped[0], firstGroup);
            for (std::size_t w = 0; w < Walks; ++w) {
                if (firstGroup[w] == 0 || (active >> w & 1) == 0) {
                    continue;
                }
                TextSeedMatch match{walks[w].Seed(), {}};
                match.rounds[0] = firstGroup[w];
                const SubstitutionRegisters s =
                    LoadSubstitution(inverses[w].SubstitutionInverse().data());
                std::size_t g = 1;
                for (; g < groups.size(); ++g) {
                    match.rounds[g] = TextRoundsAvx512(s, between[w], grouped[g]);
                    if (match.rounds[g] == 0) {
                        break;
                    }
                }
                if (g == groups.size()) {
                    found.push_back({offsets[w], match});
                }
            }
        });
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.offset < b.offset; });
    for (const Found& f : found) {
        matches.push_back(f.match);
    }
}

#endif

}  // namespace

SeedDecryption::SeedDecryption(std::uint32_t seed) {
    const SeedTables tables = DeriveSeedTables(seed);
    std::array<std::uint8_t, 64> permutationInverse{};
    for (std::size_t j = 0; j < 256; ++j) {
        substitutionInverse_[tables.Substitution[j]] = static_cast<std::uint8_t>(j);
    }
    for (std::size_t j = 0; j < 64; ++j) {
        permutationInverse[tables.BitPermutation[j]] = static_cast<std::uint8_t>(j);
    }
    for (int j = 0; j < 64; ++j) {
        const int from =
            TransposedBit(permutationInverse[static_cast<std::size_t>(TransposedBit(j))]);
        image_[from] = std::uint64_t{1} << j;
    }
}

std::array<Block, MaxRoundCount> SeedDecryption::AllRoundCounts(const Block& block) const {
    std::array<Block, MaxRoundCount> out;
    auto substitute = [this](std::uint64_t u) {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v |= std::uint64_t{substitutionInverse_[(u >> (8 * i)) & 0xFF]} << (8 * i);
        }
        return v;
    };
    auto permute = [this](std::uint64_t u) {
        std::uint64_t v = 0;
        for (; u != 0; u &= u - 1) {
            v |= image_[std::countr_zero(u)];
        }
        return v;
    };
    std::uint64_t u = substitute(Transpose(LoadLittleEndian64(block.data())));
    for (int r = 0; r < MaxRoundCount; ++r) {
        if (r > 0) {
            u = substitute(permute(u));
        }
        StoreLittleEndian64(out[static_cast<std::size_t>(r)].data(), Transpose(u));
    }
    return out;
}

void MatchTextSeeds(std::uint64_t first, std::uint64_t count,
                    std::span<const TextProbeGroup> groups, BulkPath path,
                    std::vector<TextSeedMatch>& matches) {
    constexpr std::uint64_t Seeds = std::uint64_t{1} << 32;
    if (groups.empty() || groups.size() > ScheduleLength ||
        std::any_of(groups.begin(), groups.end(), [](const TextProbeGroup& g) {
            return g.empty() || g.size() > MaxTextProbes;
        })) {
        throw std::invalid_argument(
            "a text-only search tries 1 to 7 groups of 1 to 8 blocks at once");
    }
    if (first > Seeds || count > Seeds - first) {
        throw std::invalid_argument("the positions run from 0 to 4294967295");
    }
    if (count == 0) {
        return;
    }
#ifdef JIAMI_HAVE_AVX512
    if (path == BulkPath::Fast && Avx512Supported()) {
        MatchAvx512(first, count, groups, matches);
        return;
    }
#else
    (void)path;
#endif
    MatchPortable(first, count, groups, matches);
}

}  // namespace jiami
