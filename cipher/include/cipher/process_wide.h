// SPDX-License-Identifier: MIT
// The process-wide cipher tables, under the names the window's original code knows them by:
// `Tables`, filled by BuildCipherTables, and the calls that take no tables. Each call forwards
// to the same call on the KeyTables that BuildCipherTables built last, so both give the same
// bytes for the same key.
//
// BuildCipherTables must finish before any of the calls runs, and must not run while another
// does; before it, every call but BuildCipherTables throws std::logic_error. The column
// substitutions turn the bit tables in `Tables` into their signed form in place, as the
// original layers did: call the single-block functions from one thread at a time.
// EncryptBlocks and DecryptBlocks touch no process-wide state but the choice of table and may
// run on any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/cipher.h"

namespace jiami {

// The process-wide tables: zero-filled at program start, filled by BuildCipherTables, both bit
// tables in plain form until a column substitution converts them.
extern CipherTables Tables;

// Fills `Tables` from the key and builds the KeyTables every call below forwards to. Throws
// std::invalid_argument when a RoundSchedule entry is not a digit 0..9; everything is then
// left as it was.
void BuildCipherTables(const CipherKey& key = CipherKey{});

// RoundSchedule[blockIndex mod ScheduleLength] + 1.
int RoundCount(std::uint64_t blockIndex);

// The layers of one round. `in` and `out` each point to 8 bytes and may be the same buffer.
void ColumnSubstitute(const std::uint8_t* in, std::uint8_t* out);
void ColumnSubstituteInverse(const std::uint8_t* in, std::uint8_t* out);
void PermuteBits(const std::uint8_t* in, std::uint8_t* out);
void PermuteBitsInverse(const std::uint8_t* in, std::uint8_t* out);

// One block through the network, RoundCount(blockIndex) rounds. `out` may be `in`.
void EncryptBlock(const std::uint8_t* in, std::uint8_t* out, std::uint64_t blockIndex);
void DecryptBlock(const std::uint8_t* in, std::uint8_t* out, std::uint64_t blockIndex);

// `blockCount` blocks through the compiled bulk path, as the KeyTables forms do.
void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount,
                   std::uint64_t firstBlockIndex);
void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount,
                   std::uint64_t firstBlockIndex);

}  // namespace jiami
