// SPDX-License-Identifier: MIT
// jiami's 64-bit block cipher.
//
// A block is 8 bytes seen as an 8x8 bit matrix: row r is byte r, column c is bit c (bit 0 the
// least significant), and bit n = 8*r + c. A round substitutes each of the eight bit-columns
// through a byte permutation, computed by a two-layer threshold network, then permutes the 64
// bits. Block i gets RoundSchedule[i mod 7] + 1 substitutions with a permutation between each
// two of them.
//
// The key is the generator seed that fixes the tables, and the round schedule.
//
// Two ways to hold a key's tables:
//   - KeyTables, a value: built from a CipherKey, never changed afterwards, and safe to share
//     between any number of threads. Every function that takes a `const KeyTables&` reads only
//     that value, so keys used side by side never disturb each other.
//   - The process-wide tables (`Tables`, filled by BuildCipherTables) and the functions without
//     a KeyTables argument. BuildCipherTables must finish before any of them runs, and must
//     not run while another does. The single-block functions run the network, which turns the
//     process-wide bit tables into their signed form in place: call them from one thread at a
//     time. EncryptBlocks and DecryptBlocks read only the compiled bulk path and may run on any
//     number of threads at once.
// Both ways give the same bytes for the same key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cipher/tables.h"

namespace jiami {

inline constexpr std::size_t BlockSize = 8;
using Block = std::array<std::uint8_t, BlockSize>;

// The number of entries in the round schedule: the round count repeats every this many blocks.
inline constexpr std::size_t ScheduleLength = 7;

// The most substitutions a block can get: a schedule digit 9, plus one.
inline constexpr int MaxRoundCount = 10;

// The whole key. The defaults are the built-in key, with which files decrypt everywhere.
struct CipherKey {
    std::uint32_t seed = 0;
    std::array<int, ScheduleLength> RoundSchedule{3, 1, 4, 1, 5, 9, 2};
};

struct FastTables;  // the compiled bulk path (cipher/fast.h)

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

    // RoundSchedule[blockIndex mod 7] + 1.
    int RoundCount(std::uint64_t blockIndex) const noexcept {
        return plain_.RoundSchedule[blockIndex % ScheduleLength] + 1;
    }

  private:
    friend struct KeyTablesAccess;  // the layers and the bulk path (cipher/*.cpp)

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

// Fills the process-wide cipher tables from the key and compiles the bulk path from them.
// Throws std::invalid_argument when a RoundSchedule entry is not a digit 0..9; the tables are
// then left as they were.
void BuildCipherTables(const CipherKey& key = CipherKey{});

// The number of substitutions block `blockIndex` gets under the process-wide tables:
// RoundSchedule[blockIndex mod 7] + 1.
int RoundCount(std::uint64_t blockIndex);

// What the network did for one column in one substitution: the unit of the matching layer that
// fired (its sum reached 8), and the largest sum of the other 255 units (at most 6 in a sound
// network).
struct ColumnFiring {
    int firedUnit = -1;
    int otherMaxSum = 0;
};
using SubstitutionFirings = std::array<ColumnFiring, BlockSize>;

// The layers of one round. `in` and `out` each point to 8 bytes and may be the same buffer.
// With `firings`, the substitutions also report what each column's units did.
void ColumnSubstitute(const std::uint8_t* in, std::uint8_t* out);
void ColumnSubstituteInverse(const std::uint8_t* in, std::uint8_t* out);
void PermuteBits(const std::uint8_t* in, std::uint8_t* out);
void PermuteBitsInverse(const std::uint8_t* in, std::uint8_t* out);
void ColumnSubstitute(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                      SubstitutionFirings* firings = nullptr);
void ColumnSubstituteInverse(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                             SubstitutionFirings* firings = nullptr);
void PermuteBits(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out);
void PermuteBitsInverse(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out);

// One block through the network, RoundCount(blockIndex) rounds. `out` may be `in`.
void EncryptBlock(const std::uint8_t* in, std::uint8_t* out, std::uint64_t blockIndex);
void DecryptBlock(const std::uint8_t* in, std::uint8_t* out, std::uint64_t blockIndex);
void EncryptBlock(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                  std::uint64_t blockIndex);
void DecryptBlock(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                  std::uint64_t blockIndex);

// `blockCount` consecutive blocks, the first with index `firstBlockIndex`, through the compiled
// bulk path (either of its implementations, see BulkPath); byte for byte what EncryptBlock /
// DecryptBlock give block by block. `in` and `out` hold 8 * blockCount bytes each and may be
// the same buffer (but not partly overlap).
// The forms without a KeyTables throw std::logic_error before BuildCipherTables has run.
void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount,
                   std::uint64_t firstBlockIndex);
void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount,
                   std::uint64_t firstBlockIndex);
void EncryptBlocks(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t blockCount, std::uint64_t firstBlockIndex);
void DecryptBlocks(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t blockCount, std::uint64_t firstBlockIndex);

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
