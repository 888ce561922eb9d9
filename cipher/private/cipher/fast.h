// SPDX-License-Identifier: MIT
// Inside the cipher library: the compiled bulk path.
//
// Compiling goes in two steps. First the byte substitutions and the bit permutations are read
// off the network by running it on probe blocks (ReadNetwork); then lookup words are computed
// from that reading alone (CompileFastTables). Another compiled form can be built from the same
// reading.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "cipher/cipher.h"
#include "cipher/fast_avx512.h"

namespace jiami {

// The key as the network computes it.
struct NetworkReading {
    std::uint8_t Substitution[256];         // what ColumnSubstitute does to a column value
    std::uint8_t InverseSubstitution[256];  // and ColumnSubstituteInverse
    std::uint64_t PermutationImage[64];     // where PermuteBits moves the single bit i
    std::uint64_t InversePermutationImage[64];
    std::array<int, ScheduleLength> RoundCounts;  // the substitutions of block index 0..6
};

NetworkReading ReadNetwork(const KeyTables& key);

using StepTable = std::uint64_t[8][256];

struct DirectionTables {
    StepTable Round;          // byte i = b  ->  L(S(b) in byte i)
    std::uint64_t Last[256];  // b -> T(S(b) in byte 0); T(S(b) in byte i) is that << i
};

struct FastTables {
    DirectionTables Encrypt;
    DirectionTables Decrypt;
    std::array<int, ScheduleLength> RoundCounts;
    Avx512Tables Avx512;  // compiled only where the processor runs it
};

std::unique_ptr<const FastTables> CompileFastTables(const NetworkReading& reading);

// The bulk path a process starts with: the fast one where the processor has it, unless
// `portableSetting` (the value of JIAMI_PORTABLE, null when unset) is neither empty nor "0".
BulkPath StartingBulkPath(const char* portableSetting, bool fastSupported);

}  // namespace jiami
