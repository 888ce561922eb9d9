// SPDX-License-Identifier: MIT
#include "analysis/unit_inspector.h"

#include <stdexcept>

namespace jiami {

namespace {

// Turns a key's bit tables into plain numbers and recomputes, outside the cipher, how one unit
// responds to one column value. Rows are read with bit 0 first. The inspection works in +-1 form,
// where agreeing bits add 1 to the sum and differing bits take 1 away, then compares the sum with
// this threshold.
constexpr int Threshold = 7;

// Either form of a table bit, as +-1.
constexpr int SignedBit(std::int32_t bit) {
    return ToSignedForm(bit) == 1 ? 1 : -1;
}

// Entry k supplies bit k, so a row starting 1, 0, 1 with zeros after it gives 5.
int RowValue(const std::int32_t (&row)[8]) {
    int value = 0;
    for (int k = 0; k < 8; ++k) {
        value |= ToPlainForm(row[k]) << k;
    }
    return value;
}

}  // namespace

KeyTableListing ReadKeyTableListing(const KeyTables& key) {
    const CipherTables& t = key.Tables();
    KeyTableListing listing;
    for (int v = 0; v < 256; ++v) {
        const int image = RowValue(t.SubstitutionBitTable[v]);
        listing.sbox[static_cast<std::size_t>(v)] = image;
        // One pass fills both directions. This covers every inverse entry only if no two rows
        // share an image; with a repeat, the later v would win.
        listing.inverseSbox[static_cast<std::size_t>(image)] = v;
        if (image == v) {
            listing.sboxFixedPoints.push_back(v);
        }
    }
    for (std::size_t j = 0; j < 64; ++j) {
        listing.permutation[j] = t.BitPermutation[j];
        listing.inversePermutation[j] = t.InverseBitPermutation[j];
    }
    return listing;
}

// Returns a reference into the listing, so the listing must outlive its use.
const std::array<int, 256>& SubstitutionTable(const KeyTableListing& listing,
                                              TraceDirection direction) noexcept {
    return direction == TraceDirection::Encrypt ? listing.sbox : listing.inverseSbox;
}

UnitInspection InspectUnit(const KeyTables& key, int columnValue, int unit,
                           TraceDirection direction) {
    // Must come before the table rows are chosen, as unit indexes them directly.
    if (columnValue < 0 || columnValue > 255 || unit < 0 || unit > 255) {
        throw std::out_of_range("column value or unit outside 0..255");
    }
    const CipherTables& t = key.Tables();
    // Forward the units match ByteBitTable and give out the substitution's bits; backward the
    // two tables change places, as in the network itself.
    const bool forward = direction == TraceDirection::Encrypt;
    const auto& match = forward ? t.ByteBitTable[unit] : t.SubstitutionBitTable[unit];
    const auto& output = forward ? t.SubstitutionBitTable[unit] : t.ByteBitTable[unit];

    UnitInspection u;
    u.direction = direction;
    u.columnValue = columnValue;
    u.unit = unit;
    u.weightValue = RowValue(match);
    u.outputValue = RowValue(output);
    for (std::size_t r = 0; r < 8; ++r) {
        u.weights[r] = SignedBit(match[r]);
        u.inputs[r] = ((columnValue >> r) & 1) != 0 ? 1 : -1;
        u.outputWeights[r] = SignedBit(output[r]);
        // The sum is always 8 - 2 * differingBits: three differing bits give 2.
        u.sum += u.weights[r] * u.inputs[r];
        u.differingBits += u.weights[r] != u.inputs[r] ? 1 : 0;
    }
    // Sums are even, so only 8, a full match, passes: 8 - 7 = 1, while one differing bit gives 6 -
    // 7 = -1.
    u.fires = u.sum - Threshold > 0;
    return u;
}

}  // namespace jiami
