// SPDX-License-Identifier: MIT
// Inside the cipher library: MatchSeeds on AVX-512, for processors that have it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cipher/seed_tables.h"

namespace jiami {

// Whether this processor and the operating system run it (AVX-512 F, BW, VBMI and BITALG).
bool Avx512SeedPathSupported();

// MatchSeeds for seeds first .. first + count - 1, which the caller has checked. Call only
// where Avx512SeedPathSupported().
void MatchSeedsAvx512(std::uint32_t first, std::uint64_t count, std::span<const SeedProbe> probes,
                      std::vector<SeedMatch>& matches);

}  // namespace jiami
