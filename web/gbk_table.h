// SPDX-License-Identifier: MIT
// CP936 as glibc's iconv defines it, written out at build time by web/tools/gbk_table.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jiami::web {

inline constexpr std::uint16_t GbkNone = 0xFFFF;

// The UTF-16 unit of a single byte b at [b], of a pair at [0x100 + (lead - 0x80) * 256 + trail];
// GbkNone where iconv gives no single unit.
inline constexpr std::size_t GbkDecodeEntries = 0x100 + 0x80 * 0x100;
extern const std::uint16_t GbkDecodeTable[GbkDecodeEntries];

// Sorted by character: character << 16 | code, the code a single byte (< 0x100) or a pair
// (lead << 8 | trail).
extern const std::uint32_t GbkEncodeTable[];
extern const std::size_t GbkEncodeEntries;

}  // namespace jiami::web
