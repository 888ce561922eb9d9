// SPDX-License-Identifier: MIT
#include "analysis/network_view.h"

#include <stdexcept>

namespace jiami {

namespace {

constexpr int Threshold = 7;

// Either form of a table bit, as +-1.
constexpr int SignedBit(std::int32_t bit) {
    return ToSignedForm(bit) == 1 ? 1 : -1;
}

}  // namespace

ColumnNetwork ReadColumnNetwork(const KeyTables& key, int columnValue, TraceDirection direction) {
    if (columnValue < 0 || columnValue > 255) {
        throw std::out_of_range("column value outside 0..255");
    }
    const CipherTables& t = key.Tables();
    // Forward the units match ByteBitTable and the output weights are the substitution's bits;
    // backward the two tables change places.
    const bool forward = direction == TraceDirection::Encrypt;
    const auto& match = forward ? t.ByteBitTable : t.SubstitutionBitTable;
    const auto& output = forward ? t.SubstitutionBitTable : t.ByteBitTable;

    ColumnNetwork network;
    network.direction = direction;
    network.in = columnValue;
    std::array<int, 256> fired{};
    for (int j = 0; j < 256; ++j) {
        int sum = 0;
        for (int r = 0; r < 8; ++r) {
            sum += SignedBit(match[j][r]) * (((columnValue >> r) & 1) ? 1 : -1);
        }
        network.matchSums[static_cast<std::size_t>(j)] = sum;
        fired[static_cast<std::size_t>(j)] = sum - Threshold > 0 ? sum - Threshold : 0;
        if (fired[static_cast<std::size_t>(j)] > 0) {
            network.firedUnit = j;
        }
    }
    for (int k = 0; k < 8; ++k) {
        int sum = 0;
        for (int j = 0; j < 256; ++j) {
            sum += SignedBit(output[j][k]) * fired[static_cast<std::size_t>(j)];
        }
        network.outputSums[static_cast<std::size_t>(k)] = sum;
        if (sum > 0) {
            network.out |= 1 << k;
        }
    }
    return network;
}

}  // namespace jiami
