// SPDX-License-Identifier: MIT
// The inner loop of a search for the seed behind a ciphertext whose plaintext is only known to
// be text: the seeds under which a few blocks of one class all decrypt to bytes that text holds.
//
// Decryption with n rounds is the first n inverse substitutions of the 10-round decryption,
// so one pass of each block gives all ten round counts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "cipher/cipher.h"

namespace jiami {

// A byte that text in GBK, UTF-8 or ASCII holds: tab, line feed, carriage return, 0x20..0x7E
// and 0x80..0xFE (no other control character, no DEL, no 0xFF, which neither GBK nor UTF-8
// uses).
constexpr bool TextByte(std::uint8_t b) {
    return b == 0x09 || b == 0x0A || b == 0x0D || (b >= 0x20 && b != 0x7F && b != 0xFF);
}

// At most this many ciphertext blocks of one class are tried at once.
inline constexpr std::size_t MaxTextProbes = 8;

// The blocks of one class to try: 1 to MaxTextProbes of them.
using TextProbeGroup = std::span<const Block>;

struct TextSeedMatch {
    std::uint32_t seed = 0;
    // For each group, bit r-1: with r rounds every block of the group decrypts to text bytes.
    std::array<std::uint16_t, ScheduleLength> rounds{};
};

// Tries the seeds at positions first .. first + count - 1 of the generator's order
// (SeedAtPosition) on `groups`, each the blocks of one class (one round count for the whole
// group), and appends each seed under which every group, at some round count of its own,
// decrypts to text bytes. The first group is tried on every seed, each next group only on the
// seeds the groups before it let through, so the first should be the strongest. `path` as for
// MatchSeeds: Fast runs 512-bit vectors where the processor has them, Portable elsewhere; the
// matches are the same. Throws std::invalid_argument for no group or more than ScheduleLength,
// a group of no block or more than MaxTextProbes, or a range past position 2^32 - 1.
void MatchTextSeeds(std::uint64_t first, std::uint64_t count,
                    std::span<const TextProbeGroup> groups, BulkPath path,
                    std::vector<TextSeedMatch>& matches);

// One seed's decryption at every round count, straight from the seed's tables (without building
// the network, which costs about a millisecond): for checking the few seeds MatchTextSeeds lets
// through.
class SeedDecryption {
  public:
    explicit SeedDecryption(std::uint32_t seed);

    // `block` decrypted with r rounds, for r = 1 .. MaxRoundCount, as element r - 1.
    std::array<Block, MaxRoundCount> AllRoundCounts(const Block& block) const;

  private:
    std::array<std::uint8_t, 256> substitutionInverse_;
    std::uint64_t image_[64];  // where the inverse permutation moves each bit, transposed
};

}  // namespace jiami
