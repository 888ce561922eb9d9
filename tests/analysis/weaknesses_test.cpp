// SPDX-License-Identifier: MIT
#include "analysis/weaknesses.h"

#include <gtest/gtest.h>

#include "cipher/seed_tables.h"

namespace jiami {
namespace {

// A seed whose S leaves 00 in place (about one in five), and one whose S moves it.
std::uint32_t SeedWithZeroFixed(bool fixed) {
    for (std::uint32_t seed = 0;; ++seed) {
        if ((DeriveSeedTables(seed).Substitution[0] == 0) == fixed) {
            return seed;
        }
    }
}

TEST(MeasureWeaknesses, OneRoundBlocksPassSpacesUnchangedWhereSKeepsZero) {
    for (const bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "S[00] = 00" : "S[00] moved");
        const auto key = BuildKeyTables(CipherKey{SeedWithZeroFixed(fixed), {0, 3, 0, 5, 9, 9, 1}});
        const KeyWeaknesses w = MeasureWeaknesses(*key, 20);
        EXPECT_EQ(w.oneRoundClasses, (std::vector<int>{0, 2}));
        EXPECT_DOUBLE_EQ(w.oneRoundShare, 2.0 / 7);
        const Block spaces = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        EXPECT_EQ(w.spacesInOneRound == spaces, fixed);
        EXPECT_EQ(w.nulsInOneRound == Block{}, fixed);
        EXPECT_EQ(w.sboxOfZero == 0, fixed);
        // Whatever the key: the invariant block, the fixed bit 63, and every round count the
        // start of ten.
        EXPECT_EQ(w.invariantRoundCounts, 10);
        EXPECT_GE(w.permutationFixedBits, 1);
        EXPECT_EQ(w.prefixRoundCounts, 10);
        EXPECT_EQ(w.roundCounts, (std::array<int, 7>{1, 4, 1, 6, 10, 10, 2}));
        EXPECT_EQ(w.distinctRoundCounts, 5);
        EXPECT_NEAR(w.keyBits, 55.25, 0.01);
        EXPECT_GT(w.differentialUniformity, w.random.uniformity.mean);
        EXPECT_EQ(w.random.samples, 20);
    }
}

}  // namespace
}  // namespace jiami
