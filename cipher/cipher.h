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
// Threads: BuildCipherTables must finish before any other function here runs, and must not run
// while another does. The single-block functions (ColumnSubstitute*, PermuteBits*,
// EncryptBlock, DecryptBlock) run the network, which turns the bit tables into their signed
// form in place: call them from one thread at a time. EncryptBlocks and DecryptBlocks read only
// lookup tables compiled once by BuildCipherTables and may run on any number of threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace jiami {

inline constexpr std::size_t BlockSize = 8;
using Block = std::array<std::uint8_t, BlockSize>;

// The whole key. The defaults are the built-in key, with which files decrypt everywhere.
struct CipherKey {
    std::uint32_t seed = 0;
    std::array<int, 7> RoundSchedule{3, 1, 4, 1, 5, 9, 2};
};

// Fills the process-wide cipher tables from the key and compiles the fast bulk path from them.
// Throws std::invalid_argument when a RoundSchedule entry is not a digit 0..9; the tables are
// then left as they were.
void BuildCipherTables(const CipherKey& key = CipherKey{});

// The number of substitutions block `blockIndex` gets: RoundSchedule[blockIndex mod 7] + 1.
int RoundCount(std::uint64_t blockIndex);

// The layers of one round. `in` and `out` each point to 8 bytes and may be the same buffer.
void ColumnSubstitute(const std::uint8_t* in, std::uint8_t* out);
void ColumnSubstituteInverse(const std::uint8_t* in, std::uint8_t* out);
void PermuteBits(const std::uint8_t* in, std::uint8_t* out);
void PermuteBitsInverse(const std::uint8_t* in, std::uint8_t* out);

// One block through the network, RoundCount(blockIndex) rounds. `out` may be `in`.
void EncryptBlock(const std::uint8_t* in, std::uint8_t* out, std::uint64_t blockIndex);
void DecryptBlock(const std::uint8_t* in, std::uint8_t* out, std::uint64_t blockIndex);

// `blockCount` consecutive blocks, the first with index `firstBlockIndex`, through the compiled
// fast path; byte for byte what EncryptBlock / DecryptBlock give block by block. `in` and
// `out` hold 8 * blockCount bytes each and may be the same buffer (but not partly overlap).
void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount,
                   std::uint64_t firstBlockIndex);
void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount,
                   std::uint64_t firstBlockIndex);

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
