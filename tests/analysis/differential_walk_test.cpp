// SPDX-License-Identifier: MIT
#include "analysis/differential_walk.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/block_bits.h"

namespace jiami {
namespace {

struct WalkCase {
    const char* name;
    std::uint32_t seed;
    std::uint64_t difference;  // 0: the likeliest single-column difference
};

class DifferentialWalkForKey : public ::testing::TestWithParam<WalkCase> {};

// Each round's difference is the permuted output of the round before; the first round, whose
// columns the substitution meets independently, is measured within the binomial spread of the
// prediction, and later rounds no lower than their trail allows (other trails only add).
TEST_P(DifferentialWalkForKey, MeasuredWithinTheSpreadOfThePrediction) {
    const auto key = BuildKeyTables(CipherKey{GetParam().seed, {}});
    const std::uint64_t difference =
        GetParam().difference != 0
            ? GetParam().difference
            : LikeliestColumnDifference(DifferenceTable(KeyByteSubstitution(*key)));
    constexpr std::uint64_t Pairs = 1 << 16;
    const DifferentialWalk walk = WalkDifference(*key, difference, 4, Pairs);
    ASSERT_EQ(walk.rounds.size(), 4u);
    EXPECT_EQ(walk.rounds[0].inputDifference, difference);
    double previous = 1;
    for (const DifferentialRound& round : walk.rounds) {
        SCOPED_TRACE("round " + std::to_string(round.round));
        EXPECT_EQ(round.pairs, Pairs);
        EXPECT_LE(round.predicted, previous);
        previous = round.predicted;
        double product = 1;
        for (int c = 0; c < 8; ++c) {
            const DifferentialColumn& column = round.columns[static_cast<std::size_t>(c)];
            EXPECT_EQ(column.in == 0, column.out == 0);
            EXPECT_EQ(column.in, ColumnValue(WordBlock(round.inputDifference), c));
            EXPECT_EQ(column.out, ColumnValue(WordBlock(round.outputDifference), c));
            if (column.in != 0) {
                product *= column.count / 256.0;
            }
        }
        const double n = static_cast<double>(Pairs);
        const double p = round.predicted;
        const double spread = 4 * std::sqrt(n * p * (1 - p)) + 1;
        if (round.round == 1) {
            EXPECT_NEAR(p, product, 1e-12);
            EXPECT_NEAR(static_cast<double>(round.followed), n * p, spread);
        } else {
            EXPECT_GE(static_cast<double>(round.followed), n * p - spread);
        }
    }
    for (std::size_t r = 1; r < walk.rounds.size(); ++r) {
        std::uint64_t moved = 0;
        for (int j = 0; j < 64; ++j) {
            moved |= (walk.rounds[r - 1].outputDifference >> key->Tables().BitPermutation[j] & 1)
                     << j;
        }
        EXPECT_EQ(walk.rounds[r].inputDifference, moved);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DifferentialWalkForKey,
                         ::testing::Values(WalkCase{"BuiltInLikeliestColumn", 0, 0},
                                           WalkCase{"OtherKeyLikeliestColumn", 77, 0},
                                           WalkCase{"BuiltInLowBitOfByte0", 0, 1},
                                           WalkCase{"OtherKeyTwoColumns", 2024,
                                                    0x0300000000000100}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DifferentialWalk, RefusesWhatIsNoWalk) {
    const auto key = BuildKeyTables();
    EXPECT_THROW(WalkDifference(*key, 0, 4, 10), std::invalid_argument);
    EXPECT_THROW(WalkDifference(*key, 1, 0, 10), std::invalid_argument);
    EXPECT_THROW(WalkDifference(*key, 1, 11, 10), std::invalid_argument);
}

}  // namespace
}  // namespace jiami
