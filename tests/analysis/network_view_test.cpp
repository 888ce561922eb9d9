// SPDX-License-Identifier: MIT
// The network as the lab shows it: every sum it keeps must be the network's own, so the unit
// that fires and the value that comes out agree with the layers and with a trace.
#include "analysis/network_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/block_bits.h"
#include "analysis/key_facts.h"
#include "analysis/trace.h"

namespace jiami {
namespace {

// These tests check the column network that ReadColumnNetwork reports against two other accounts
// of the same substitution. The first sweeps the 256 byte values and compares the output, the
// firing unit and the sums with the table from ReadKeyFacts. The second takes the columns of a
// traced block and asks the network to give the same unit, output and runner-up sum. Each row
// pairs a key with a direction, so both tests run forward and backward for two keys; the range
// check stands apart and needs no row.
struct NetworkCase {
    const char* name;
    CipherKey key;
    TraceDirection direction;
};

class ColumnNetworkTest : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(ColumnNetworkTest, EveryColumnValueFiresOneUnitAndGivesTheSubstitution) {
    const auto key = BuildKeyTables(GetParam().key);
    const KeyFacts facts = ReadKeyFacts(*key);
    const bool forward = GetParam().direction == TraceDirection::Encrypt;
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        const ColumnNetwork n = ReadColumnNetwork(*key, v, GetParam().direction);
        // Backward, the expected output is the position at which the substitution holds v. If v
        // were missing from the table, find would return the end and expected would become 256,
        // which is no byte value.
        const int expected = forward ? facts.substitution[static_cast<std::size_t>(v)]
                                     : static_cast<int>(std::find(facts.substitution.begin(),
                                                                  facts.substitution.end(), v) -
                                                        facts.substitution.begin());
        EXPECT_EQ(n.out, expected);
        // The matching units compare against the value itself forward, against the
        // substitution's outputs backward.
        EXPECT_EQ(n.firedUnit, forward ? v : expected);
        // Eight products of +1 or -1 cannot sum below -8, so this start value never hides a real
        // sum.
        int others = -8;
        for (int j = 0; j < 256; ++j) {
            const int sum = n.matchSums[static_cast<std::size_t>(j)];
            if (j == n.firedUnit) {
                EXPECT_EQ(sum, 8);
            } else {
                // Each differing bit turns one product from +1 to -1 and lowers the sum by 2, so a
                // single mismatch gives 8 - 2 = 6 and nothing falls between 6 and 8.
                EXPECT_LE(sum, 6);
                others = std::max(others, sum);
            }
        }
        EXPECT_EQ(others, 6);  // some unit differs from the column in one bit only
        for (int k = 0; k < 8; ++k) {
            // Output sums carry the bits as signs: for out = 5, sums 0 and 2 are 1 and the other
            // six are -1.
            EXPECT_EQ(n.outputSums[static_cast<std::size_t>(k)], ((n.out >> k) & 1) ? 1 : -1);
        }
    }
}

TEST_P(ColumnNetworkTest, AgreesWithTheTraceOfABlock) {
    const auto key = BuildKeyTables(GetParam().key);
    const Block in{0x78, 0xd6, 0xd0, 0x00, 0xff, 0x31, 0xb9, 0x9a};
    // Block index 5 picks the schedule digit. For the second key that digit is 1, so the trace has
    // two rounds and 16 columns to compare.
    const BlockTrace trace = TraceBlock(*key, in, 5, GetParam().direction);
    for (const TraceStep& step : trace.steps) {
        if (step.layer != TraceLayer::Substitute) {
            continue;
        }
        for (const ColumnTrace& column : step.columns) {
            const ColumnNetwork n = ReadColumnNetwork(*key, column.in, GetParam().direction);
            EXPECT_EQ(n.firedUnit, column.firedUnit);
            EXPECT_EQ(n.out, column.out);
            int others = -8;
            for (int j = 0; j < 256; ++j) {
                if (j != n.firedUnit) {
                    others = std::max(others, n.matchSums[static_cast<std::size_t>(j)]);
                }
            }
            EXPECT_EQ(others, column.otherMaxSum);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ColumnNetworkTest,
    ::testing::Values(NetworkCase{"DefaultEncrypt", CipherKey{}, TraceDirection::Encrypt},
                      NetworkCase{"DefaultDecrypt", CipherKey{}, TraceDirection::Decrypt},
                      NetworkCase{"OtherSeedEncrypt", CipherKey{987654321u, {9, 0, 2, 7, 1, 1, 4}},
                                  TraceDirection::Encrypt},
                      NetworkCase{"OtherSeedDecrypt", CipherKey{987654321u, {9, 0, 2, 7, 1, 1, 4}},
                                  TraceDirection::Decrypt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ColumnNetwork, RefusesValuesOutsideAByte) {
    const auto key = BuildKeyTables();
    // -1 and 256 are the nearest values outside 0..255, one on each side, and each direction gets
    // one of them.
    EXPECT_THROW(ReadColumnNetwork(*key, -1, TraceDirection::Encrypt), std::out_of_range);
    EXPECT_THROW(ReadColumnNetwork(*key, 256, TraceDirection::Decrypt), std::out_of_range);
}

}  // namespace
}  // namespace jiami
