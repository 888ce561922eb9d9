// SPDX-License-Identifier: MIT
// Two traces side by side: every step holds both traces' states and their exact difference;
// where the round counts differ, the ended trace stands at its result.
#include "analysis/block_comparison.h"

#include <gtest/gtest.h>

#include <bit>

#include "analysis/block_bits.h"

namespace jiami {
namespace {

TEST(BlockComparisonTest, StepsPairTheTwoTracesAndCountTheirDifference) {
    const auto builtIn = BuildKeyTables();
    const auto other = BuildKeyTables(CipherKey{7, {9, 0, 4, 4, 1, 2, 3}});
    const Block a{0, 1, 2, 3, 4, 5, 6, 7};
    const Block b{0, 1, 2, 3, 4, 5, 6, 0x87};
    struct Case {
        const char* name;
        const KeyTables& keyB;
        Block blockB;
        std::uint64_t indexA, indexB;
        TraceDirection direction;
    };
    const Case cases[] = {
        {"one bit apart", *builtIn, b, 2, 2, TraceDirection::Encrypt},
        {"the same block, equal round counts", *builtIn, a, 1, 3, TraceDirection::Encrypt},
        {"B longer", *builtIn, a, 0, 5, TraceDirection::Encrypt},   // 4 and 10 substitutions
        {"A longer", *builtIn, b, 5, 6, TraceDirection::Decrypt},   // 10 and 3
        {"another key", *other, a, 4, 4, TraceDirection::Encrypt},  // 6 and 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BlockComparison cmp =
            CompareBlocks(*builtIn, a, c.indexA, c.keyB, c.blockB, c.indexB, c.direction);
        const BlockTrace ta = TraceBlock(*builtIn, a, c.indexA, c.direction);
        const BlockTrace tb = TraceBlock(c.keyB, c.blockB, c.indexB, c.direction);
        ASSERT_EQ(cmp.steps.size(), std::max(ta.steps.size(), tb.steps.size()));
        for (std::size_t s = 0; s < cmp.steps.size(); ++s) {
            SCOPED_TRACE(s);
            const ComparisonStep& step = cmp.steps[s];
            const Block& sa = ta.steps[std::min(s, ta.steps.size() - 1)].block;
            const Block& sb = tb.steps[std::min(s, tb.steps.size() - 1)].block;
            EXPECT_EQ(step.a, sa);
            EXPECT_EQ(step.b, sb);
            const std::uint64_t difference = BlockWord(sa) ^ BlockWord(sb);
            EXPECT_EQ(step.difference, difference);
            EXPECT_EQ(step.differingBits, std::popcount(difference));
            const BlockTrace& longer = ta.steps.size() >= tb.steps.size() ? ta : tb;
            EXPECT_EQ(step.layer, longer.steps[s].layer);
            EXPECT_EQ(step.round, longer.steps[s].round);
        }
        // The last step compares the two results.
        EXPECT_EQ(cmp.steps.back().a, ta.Result());
        EXPECT_EQ(cmp.steps.back().b, tb.Result());
    }
}

// Equal round counts and equal blocks: nothing ever differs (the position schedule's leak);
// one flipped bit stays in its column through the first substitution.
TEST(BlockComparisonTest, WhatTheDifferenceShows) {
    const auto key = BuildKeyTables();
    const Block a{'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    const BlockComparison same = CompareBlocks(*key, a, 0, *key, a, 7, TraceDirection::Encrypt);
    for (const ComparisonStep& step : same.steps) {
        EXPECT_EQ(step.differingBits, 0);
    }
    Block b = a;
    b[4] ^= 1 << 5;  // bit 37, in column 5
    const BlockComparison flipped = CompareBlocks(*key, a, 0, *key, b, 0, TraceDirection::Encrypt);
    EXPECT_EQ(flipped.steps[0].differingBits, 1);
    EXPECT_NE(flipped.steps[1].differingBits, 0);
    EXPECT_EQ(flipped.steps[1].difference & ~ColumnBits(5), 0u);
}

}  // namespace
}  // namespace jiami
