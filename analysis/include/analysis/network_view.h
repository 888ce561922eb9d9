// SPDX-License-Identifier: MIT
// Everything one substitution's network computes for one column, kept for display: all 256
// sums of the matching layer and the eight sums of the output layer.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/trace.h"
#include "cipher/cipher.h"

namespace jiami {

struct ColumnNetwork {
    TraceDirection direction = TraceDirection::Encrypt;
    int in = 0;  // the column value going in (bit r from row r)
    // [j]: the sum of unit j of the matching layer, weights +-1 against the column's +-1 bits:
    // 8 for the one unit whose weights are the column, at most 6 for every other (-8..8, even).
    std::array<int, 256> matchSums{};
    int firedUnit = -1;  // the unit whose sum passed the threshold 7
    // [k]: the sum that made output bit k: the output weight of the fired unit, +1 or -1.
    std::array<int, 8> outputSums{};
    int out = 0;  // the column value coming out
};

// Runs the network of `key` on one column value (0..255), in the layers' own arithmetic, and
// keeps every intermediate sum. Throws std::out_of_range for a value outside 0..255.
ColumnNetwork ReadColumnNetwork(const KeyTables& key, int columnValue, TraceDirection direction);

}  // namespace jiami
