// SPDX-License-Identifier: MIT
// jiami's 64-bit block cipher.
//
// A block is 8 bytes seen as an 8x8 bit matrix: row r is byte r, column c is bit c (bit 0 the
// least significant), and bit n = 8*r + c. A round substitutes each of the eight bit-columns
// through a byte permutation, computed by a two-layer threshold network, then permutes the 64
// bits. Block i gets RoundSchedule[i mod ScheduleLength] + 1 substitutions with a permutation
// between each two of them.
//
// The key is the generator seed that fixes the tables, and the round schedule. Its tables are
// a value, KeyTables: built from a CipherKey, never changed afterwards, and safe to share
// between any number of threads. Every function below reads only the KeyTables it is given, so
// keys used side by side never disturb each other. (The process-wide tables of the window's
// original code, `Tables` and BuildCipherTables, are in cipher/process_wide.h.)
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace jiami {

// ---- Blocks -------------------------------------------------------------------------------

inline constexpr std::size_t BlockSize = 8;
using Block = std::array<std::uint8_t, BlockSize>;

// The 8 bytes at `bytes` as one 64-bit word, byte 0 the low byte: bit 8r+c of the word is
// bit c of byte r, the block's bit numbering.
inline std::uint64_t LoadLittleEndian64(const std::uint8_t* bytes) noexcept {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// The word as 8 bytes at `bytes`, byte 0 its low byte.
inline void StoreLittleEndian64(std::uint8_t* bytes, std::uint64_t word) noexcept {
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(bytes, &word, sizeof word);
}

// ---- Keys ---------------------------------------------------------------------------------

// The number of entries in the round schedule: the round count repeats every this many blocks.
inline constexpr std::size_t ScheduleLength = 7;

// The most substitutions a block can get: a schedule digit 9, plus one.
inline constexpr int MaxRoundCount = 10;

// The whole key. The defaults are the built-in key, with which files decrypt everywhere.
struct CipherKey {
    std::uint32_t seed = 0;
    std::array<int, ScheduleLength> RoundSchedule{3, 1, 4, 1, 5, 9, 2};
};

// ---- A key's tables -----------------------------------------------------------------------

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
    std::array<int, ScheduleLength> RoundSchedule;
};

struct FastTables;  // the compiled bulk path, inside the library

// The tables of one key, immutable once built.
class KeyTables {
  public:
    // Draws the tables from the key's generator and compiles the bulk path from the network.
    // Throws std::invalid_argument when a RoundSchedule entry is not a digit 0..9.
    explicit KeyTables(const CipherKey& key);
    // The tables of `tables` under another round schedule; throws as above. (The analysis runs
    // one key at every round count this way.)
    KeyTables(const KeyTables& tables, const std::array<int, ScheduleLength>& roundSchedule);
    ~KeyTables();
    KeyTables(const KeyTables&) = delete;
    KeyTables& operator=(const KeyTables&) = delete;

    // The four tables and the schedule, both bit tables in plain form (0/1).
    const CipherTables& Tables() const noexcept { return plain_; }

    // RoundSchedule[blockIndex mod ScheduleLength] + 1.
    int RoundCount(std::uint64_t blockIndex) const noexcept {
        return plain_.RoundSchedule[blockIndex % ScheduleLength] + 1;
    }

  private:
    friend struct KeyTablesAccess;  // the layers and the bulk path, inside the library

    void Complete();  // the signed working copy and the bulk path, from plain_

    CipherTables plain_;
    // The network's working copy: both bit tables converted to signed form once, here, as the
    // layers would convert them in place.
    CipherTables signed_;
    std::unique_ptr<const FastTables> fast_;
};

// A shared, immutable KeyTables for `key`; throws as the constructor does.
std::shared_ptr<const KeyTables> BuildKeyTables(const CipherKey& key = CipherKey{});

// The tables of `key` under another round schedule, shared and immutable.
std::shared_ptr<const KeyTables> WithRoundSchedule(
    const KeyTables& key, const std::array<int, ScheduleLength>& roundSchedule);

// ---- The layers of one round --------------------------------------------------------------

// What the network did for one column in one substitution: the unit of the matching layer that
// fired (its sum reached 8), and the largest sum of the other 255 units (at most 6 in a sound
// network).
struct ColumnFiring {
    int firedUnit = -1;
    int otherMaxSum = 0;
};
using SubstitutionFirings = std::array<ColumnFiring, BlockSize>;

// `in` and `out` each point to 8 bytes and may be the same buffer. With `firings`, the
// substitutions also report what each column's units did.
void ColumnSubstitute(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                      SubstitutionFirings* firings = nullptr);
void ColumnSubstituteInverse(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                             SubstitutionFirings* firings = nullptr);
void PermuteBits(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out);
void PermuteBitsInverse(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out);

// ---- One block through the network --------------------------------------------------------

// key.RoundCount(blockIndex) rounds. `out` may be `in`.
void EncryptBlock(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                  std::uint64_t blockIndex);
void DecryptBlock(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                  std::uint64_t blockIndex);

// ---- Many blocks through the compiled bulk path -------------------------------------------

// `blockCount` consecutive blocks, the first with index `firstBlockIndex`, through either
// implementation of the bulk path (see BulkPath); byte for byte what EncryptBlock /
// DecryptBlock give block by block. `in` and `out` hold 8 * blockCount bytes each and may be
// the same buffer (but not partly overlap).
void EncryptBlocks(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t blockCount, std::uint64_t firstBlockIndex);
void DecryptBlocks(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t blockCount, std::uint64_t firstBlockIndex);

// ---- Which implementation of the bulk path runs -------------------------------------------

// The two implementations behind EncryptBlocks and DecryptBlocks, with the same output: the
// portable lookup tables, and the fast path on AVX-512 (VBMI and GFNI). The fast path is
// chosen at the first call where the processor has it, unless the environment variable
// JIAMI_PORTABLE is set to something other than "" or "0".
enum class BulkPath { Portable, Fast };

bool FastBulkPathSupported();
BulkPath ActiveBulkPath();
// Chooses the path from now on (for benchmarks and tests; not while blocks are being
// transformed); Fast falls back to Portable where the processor lacks it. Returns the path
// now in use.
BulkPath SelectBulkPath(BulkPath wanted);

}  // namespace jiami
