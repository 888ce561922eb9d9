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
#include <array>
#include <bit>
#include <cstring>

#include "cipher/cipher.h"
#include "cipher/tables.h"

namespace jiami {

namespace {

using StepTable = std::uint64_t[8][256];

struct DirectionTables {
    StepTable Round;  // byte i = b  ->  L(S(b) in byte i)
    StepTable Last;   // byte i = b  ->  T(S(b) in byte i)
};

struct FastTables {
    DirectionTables Encrypt;
    DirectionTables Decrypt;
    std::array<int, 7> RoundCounts;
};

FastTables Fast{};

std::uint64_t LoadBlock(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

void StoreBlock(std::uint64_t v, std::uint8_t* p) {
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

std::uint64_t Load(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap64(v);
    }
    return v;
}

void Store(std::uint64_t v, std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap64(v);
    }
    std::memcpy(p, &v, 8);
}

// Swaps bit 8r+c with bit 8c+r.
std::uint64_t Transpose(std::uint64_t x) {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

using Layer = void (*)(const std::uint8_t*, std::uint8_t*);

std::uint64_t Apply(Layer layer, std::uint64_t block) {
    std::uint8_t bytes[8];
    StoreBlock(block, bytes);
    layer(bytes, bytes);
    return LoadBlock(bytes);
}

// The byte substitution of a column layer: the probe whose columns all hold v has rows
// 0x00 or 0xFF by the bits of v, and its output's column 0 is the substitute of v.
void ReadSubstitution(Layer layer, std::uint8_t (&substitution)[256]) {
    for (int v = 0; v < 256; ++v) {
        std::uint64_t probe = 0;
        for (int r = 0; r < 8; ++r) {
            if ((v >> r) & 1) {
                probe |= 0xFFull << (8 * r);
            }
        }
        std::uint64_t columns = Transpose(Apply(layer, probe));
        substitution[v] = static_cast<std::uint8_t>(columns);
    }
}

// Where each single bit goes through a permutation layer.
void ReadPermutation(Layer layer, std::uint64_t (&image)[64]) {
    for (int bit = 0; bit < 64; ++bit) {
        image[bit] = Apply(layer, std::uint64_t{1} << bit);
    }
}

std::uint64_t PermuteWord(const std::uint64_t (&image)[64], std::uint64_t x) {
    std::uint64_t y = 0;
    for (int bit = 0; bit < 64; ++bit) {
        if ((x >> bit) & 1) {
            y |= image[bit];
        }
    }
    return y;
}

void CompileDirection(Layer substitute, Layer permute, DirectionTables& out) {
    std::uint8_t substitution[256];
    std::uint64_t image[64];
    ReadSubstitution(substitute, substitution);
    ReadPermutation(permute, image);
    for (int i = 0; i < 8; ++i) {
        for (int b = 0; b < 256; ++b) {
            std::uint64_t substituted = std::uint64_t{substitution[b]} << (8 * i);
            out.Round[i][b] = Transpose(PermuteWord(image, Transpose(substituted)));
            out.Last[i][b] = Transpose(substituted);
        }
    }
}

inline std::uint64_t Step(const StepTable& table, std::uint64_t u) {
    return table[0][u & 0xFF] ^ table[1][(u >> 8) & 0xFF] ^ table[2][(u >> 16) & 0xFF] ^
           table[3][(u >> 24) & 0xFF] ^ table[4][(u >> 32) & 0xFF] ^ table[5][(u >> 40) & 0xFF] ^
           table[6][(u >> 48) & 0xFF] ^ table[7][u >> 56];
}

void TransformBlocks(const DirectionTables& tables, const std::uint8_t* in, std::uint8_t* out,
                     std::size_t blockCount, std::uint64_t firstBlockIndex) {
    const auto& counts = Fast.RoundCounts;
    unsigned phase = static_cast<unsigned>(firstBlockIndex % 7);
    for (std::size_t k = 0; k < blockCount; ++k) {
        std::uint64_t u = Transpose(Load(in + 8 * k));
        for (int round = 1; round < counts[phase]; ++round) {
            u = Step(tables.Round, u);
        }
        Store(Step(tables.Last, u), out + 8 * k);
        phase = phase == 6 ? 0 : phase + 1;
    }
}

}  // namespace

void CompileFastTables() {
    // Running the network turns the bit tables into signed form; the build leaves them plain.
    CipherTables plain = Tables;
    CompileDirection(ColumnSubstitute, PermuteBits, Fast.Encrypt);
    CompileDirection(ColumnSubstituteInverse, PermuteBitsInverse, Fast.Decrypt);
    for (int phase = 0; phase < 7; ++phase) {
        Fast.RoundCounts[phase] = RoundCount(static_cast<std::uint64_t>(phase));
    }
    Tables = plain;
}

void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount,
                   std::uint64_t firstBlockIndex) {
    TransformBlocks(Fast.Encrypt, in, out, blockCount, firstBlockIndex);
}

void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount,
                   std::uint64_t firstBlockIndex) {
    TransformBlocks(Fast.Decrypt, in, out, blockCount, firstBlockIndex);
}

}  // namespace jiami
