// SPDX-License-Identifier: MIT
// The process-wide cipher tables and the generator that fills them.
#pragma once

#include <array>
#include <cstdint>

namespace jiami {

// One block's bits, row r = byte r, column c = bit c, each bit as a 32-bit integer.
using BitMatrix = std::array<std::array<std::int32_t, 8>, 8>;

// Plain form holds a bit as 0 or 1, signed form as -1 or +1. Each conversion leaves values
// that are already in the target form unchanged, so converting twice is harmless.
constexpr std::int32_t ToSignedForm(std::int32_t bit) {
    return bit == 0 ? -1 : bit;
}
constexpr std::int32_t ToPlainForm(std::int32_t bit) {
    return bit == -1 ? 0 : bit;
}

struct CipherTables {
    std::int32_t ByteBitTable[256][8];          // row j: the bits of j
    std::int32_t SubstitutionBitTable[256][8];  // row j: the bits of ByteSubstitution[j]
    std::int32_t BitPermutation[64];            // output bit j takes input bit BitPermutation[j]
    std::int32_t InverseBitPermutation[64];
    std::array<int, 7> RoundSchedule;
};

// The process-wide tables: zero-filled at program start, filled by BuildCipherTables.
extern CipherTables Tables;

// The deterministic generator behind the tables: a 32-bit linear congruential generator.
class Generator {
  public:
    explicit Generator(std::uint32_t seed) : state_(seed) {}

    // A uniform integer in 0 .. n-1, for 1 <= n <= 2^31.
    int Random(int n) {
        state_ = state_ * 134775813u + 1u;
        return static_cast<int>(
            (static_cast<std::uint64_t>(state_) * static_cast<std::uint32_t>(n)) >> 32);
    }

  private:
    std::uint32_t state_;
};

}  // namespace jiami
