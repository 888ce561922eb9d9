// SPDX-License-Identifier: MIT
// The S-box's difference and linear tables, the two figures that sum each up, and the same
// figures for S-boxes drawn at random, to hold the key's against.
//
// ddt[a][b] counts the x with S(x) xor S(x xor a) = b: the chance that an input difference a
// leaves as b is ddt[a][b] / 256. lat[a][b] is the number of x with parity(a & x) =
// parity(b & S(x)), less 128: how far the linear relation between the input bits a and the
// output bits b is from a coin toss, out of 128.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cipher/cipher.h"

namespace jiami {

using ByteSubstitution = std::array<std::uint8_t, 256>;

// 256 rows of 256; row a, column b.
using SboxTable = std::vector<std::array<int, 256>>;

// The key's ByteSubstitution, read off its SubstitutionBitTable.
ByteSubstitution KeyByteSubstitution(const KeyTables& key);

SboxTable DifferenceTable(const ByteSubstitution& s);
SboxTable LinearTable(const ByteSubstitution& s);

// The largest ddt[a][b] with a != 0: the likeliest difference through S, times 256.
int DifferentialUniformity(const SboxTable& ddt);
// The largest |lat[a][b]| with a != 0 and b != 0.
int MaxLinearBias(const SboxTable& lat);

// A figure over many S-boxes.
struct FigureSpread {
    double mean = 0;
    double deviation = 0;  // the standard deviation over the samples
    int least = 0;
    int most = 0;
};

// Both figures for `samples` S-boxes of one kind: permutations of 0..255 shuffled uniformly
// at random, or the S-boxes of this cipher's keys (201 swaps of the identity, from random seeds).
struct RandomSboxFigures {
    int samples = 0;
    FigureSpread uniformity;
    FigureSpread bias;
};

enum class RandomSboxKind { Uniform, CipherKeys };

inline constexpr int RandomSboxSamples = 1000;

// The same samples in every run: drawn from a generator started at `seed`.
RandomSboxFigures MeasureRandomSboxes(RandomSboxKind kind, int samples = RandomSboxSamples,
                                      std::uint64_t seed = 1);

}  // namespace jiami
