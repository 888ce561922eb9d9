// SPDX-License-Identifier: MIT
// The inspector's model against the cipher itself: the S-box and permutation it lists are the
// ones the layers apply, and each unit's sum, written as 8 - 2 * (bits that differ), is the sum
// the network computes.
#include "analysis/unit_inspector.h"

#include <gtest/gtest.h>

#include <bit>

#include "analysis/block_bits.h"
#include "analysis/key_facts.h"
#include "analysis/network_view.h"

namespace jiami {
namespace {

// The unit inspector's listing and its per-unit figures are checked against the layers and the
// column network. The first test pushes chosen blocks through the substitution and permutation
// functions and reads the table entries back from the results. The second inspects all 256 units
// for a few column values and compares each sum with the one ReadColumnNetwork reports. Both work
// on keys from this array, and the second uses only the non-default one.
const CipherKey Keys[] = {CipherKey{}, CipherKey{2718281828u, {0, 9, 1, 8, 2, 7, 3}}};

// A block whose column 3 is `value` and whose other columns are 0.
Block ColumnBlock(int value) {
    Block block{};
    for (std::size_t r = 0; r < BlockSize; ++r) {
        // Bit r of the value goes to bit 3 of byte r, as a column takes one bit from each byte.
        // For value 5, bytes 0 and 2 become 0x08 and the rest stay 0.
        block[r] = static_cast<std::uint8_t>(((value >> r) & 1) << 3);
    }
    return block;
}

TEST(KeyTableListingTest, TablesAreWhatTheLayersApply) {
    for (const CipherKey& k : Keys) {
        SCOPED_TRACE(k.seed);
        const auto key = BuildKeyTables(k);
        const KeyTableListing listing = ReadKeyTableListing(*key);
        for (int v = 0; v < 256; ++v) {
            SCOPED_TRACE(v);
            const Block in = ColumnBlock(v);
            Block out;
            ColumnSubstitute(*key, in.data(), out.data());
            EXPECT_EQ(ColumnValue(out, 3), listing.sbox[static_cast<std::size_t>(v)]);
            ColumnSubstituteInverse(*key, in.data(), out.data());
            EXPECT_EQ(ColumnValue(out, 3), listing.inverseSbox[static_cast<std::size_t>(v)]);
        }
        // Output bit j takes input bit permutation[j], both ways.
        for (int i = 0; i < 64; ++i) {
            // One set bit at a time makes the result easy to read: the place where it comes out
            // tells which entry of the table must name i.
            const Block in = WordBlock(std::uint64_t{1} << i);
            Block out;
            PermuteBits(*key, in.data(), out.data());
            // If input bit 10 comes out at bit 33, then permutation[33] must be 10. This relies on
            // one bit surviving, since countr_zero of a zero word is 64, one past the table.
            const int j = std::countr_zero(BlockWord(out));
            EXPECT_EQ(listing.permutation[static_cast<std::size_t>(j)], i);
            PermuteBitsInverse(*key, in.data(), out.data());
            const int back = std::countr_zero(BlockWord(out));
            EXPECT_EQ(listing.inversePermutation[static_cast<std::size_t>(back)], i);
        }
        EXPECT_EQ(listing.sboxFixedPoints, ReadKeyFacts(*key).sboxFixedPoints);
        // Addresses are compared, not contents: SubstitutionTable has to return a reference into
        // the listing, so its result is valid only while the listing lives.
        EXPECT_EQ(&SubstitutionTable(listing, TraceDirection::Encrypt), &listing.sbox);
        EXPECT_EQ(&SubstitutionTable(listing, TraceDirection::Decrypt), &listing.inverseSbox);
    }
}

TEST(UnitInspectionTest, EveryUnitsSumIsTheNetworksAndCountsTheDifferingBits) {
    const auto key = BuildKeyTables(Keys[1]);
    const KeyTableListing listing = ReadKeyTableListing(*key);
    for (const TraceDirection direction : {TraceDirection::Encrypt, TraceDirection::Decrypt}) {
        const bool forward = direction == TraceDirection::Encrypt;
        for (const int value : {0x00, 0x7d, 0xc9, 0xff}) {
            SCOPED_TRACE(value);
            const ColumnNetwork network = ReadColumnNetwork(*key, value, direction);
            for (int unit = 0; unit < 256; ++unit) {
                const UnitInspection u = InspectUnit(*key, value, unit, direction);
                ASSERT_EQ(u.sum, network.matchSums[static_cast<std::size_t>(unit)]) << unit;
                // Forward, a unit's weights spell its own number; backward, they spell its
                // substitute. That is why the unit that fires backward has the output as its
                // number.
                const int weights = forward ? unit : listing.sbox[static_cast<std::size_t>(unit)];
                EXPECT_EQ(u.weightValue, weights);
                // Forward with value 0x7d, unit 0x7f differs in one bit (0x02), so its sum is 8 -
                // 2 = 6 and it does not fire.
                EXPECT_EQ(u.differingBits, std::popcount(static_cast<unsigned>(weights ^ value)));
                EXPECT_EQ(u.sum, 8 - 2 * u.differingBits);
                EXPECT_EQ(u.fires, unit == network.firedUnit) << unit;
                // The sum is rebuilt from the signs: matching bits add 1 and differing bits
                // subtract 1, so d differences give (8 - d) - d = 8 - 2d.
                int sum = 0;
                for (std::size_t r = 0; r < 8; ++r) {
                    EXPECT_EQ(u.inputs[r], ((value >> r) & 1) ? 1 : -1);
                    sum += u.weights[r] * u.inputs[r];
                }
                EXPECT_EQ(sum, u.sum);
            }
            // The unit that fires gives out the network's value through its output weights.
            const UnitInspection fired = InspectUnit(*key, value, network.firedUnit, direction);
            EXPECT_EQ(fired.outputValue, network.out);
            for (std::size_t k = 0; k < 8; ++k) {
                // Only one unit fires, so its output weights reach the output sums with nothing
                // added to them.
                EXPECT_EQ(fired.outputWeights[k], network.outputSums[k]);
            }
        }
    }
}

TEST(UnitInspectionTest, ValuesOutsideAByteAreRefused) {
    const auto key = BuildKeyTables();
    // Each pair puts one argument out of range and keeps the other valid, so both checks are
    // exercised separately. The first pair fixes the element type for the braced ones after it.
    for (const auto& [value, unit] : {std::pair{-1, 0}, {256, 0}, {0, -1}, {0, 256}}) {
        EXPECT_THROW(InspectUnit(*key, value, unit, TraceDirection::Encrypt), std::out_of_range);
    }
}

}  // namespace
}  // namespace jiami
