// SPDX-License-Identifier: MIT
// What one bit of one state of a trace is tied to: the bits of every earlier state it depends
// on, and the bits of every later state it can reach. Structure only, as TraceDependencies.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/trace.h"
#include "cipher/cipher.h"

namespace jiami {

// Per state of a trace with the same key, index and direction (2 * rounds states): for states
// before `state` the bits that bit `bit` of `state` depends on, for `state` itself only that
// bit, for later states the bits it can reach. Bit n of a word stands for bit n = 8*r + c.
// Throws std::out_of_range for a state or bit outside the trace.
std::vector<std::uint64_t> TraceBitInfluence(const KeyTables& key, std::uint64_t blockIndex,
                                             TraceDirection direction, int state, int bit);

}  // namespace jiami
