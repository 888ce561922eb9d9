// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <bit>

#include "test_support.h"

namespace jiami {
namespace {

using test::ColumnValue;
using test::ReferenceColumnSubstitute;
using test::ReferencePermute;
using test::SubstitutionOf;
using test::ToBlock;
using test::ToWord;

using Layer = void (*)(const std::uint8_t*, std::uint8_t*);
constexpr Layer ProcessWideLayers[] = {ColumnSubstitute, ColumnSubstituteInverse, PermuteBits,
                                       PermuteBitsInverse};

Block Apply(Layer layer, const Block& in) {
    Block out;
    layer(in.data(), out.data());
    return out;
}

int InverseSubstitutionOf(int v) {
    for (int j = 0; j < 256; ++j) {
        if (SubstitutionOf(j) == v) {
            return j;
        }
    }
    return -1;
}

class Layers : public ::testing::TestWithParam<CipherKey> {
  protected:
    void SetUp() override { BuildCipherTables(GetParam()); }
};

TEST_P(Layers, ColumnSubstitutionMatchesItsDefinitionAndItsInverseUndoesIt) {
    SCOPED_TRACE(::testing::Message() << "random seed " << test::RandomSeed);
    for (const Block& x : test::RandomBlocks(200)) {
        Block y = Apply(ColumnSubstitute, x);
        ASSERT_EQ(y, ReferenceColumnSubstitute(x, SubstitutionOf));
        ASSERT_EQ(Apply(ColumnSubstituteInverse, y), x);
        Block z = Apply(ColumnSubstituteInverse, x);
        ASSERT_EQ(z, ReferenceColumnSubstitute(x, InverseSubstitutionOf));
        ASSERT_EQ(Apply(ColumnSubstitute, z), x);
    }
}

TEST_P(Layers, ZeroBlockGivesTheBitsOfTheSubstituteOfZeroAsWholeBytes) {
    Block out = Apply(ColumnSubstitute, Block{});
    int s0 = SubstitutionOf(0);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(out[k], ((s0 >> k) & 1) ? 0xFF : 0x00) << "byte " << k;
    }
}

TEST_P(Layers, AllOnesBlockIsAFixedPointOfEveryLayer) {
    Block ones;
    ones.fill(0xFF);
    for (Layer layer : ProcessWideLayers) {
        EXPECT_EQ(Apply(layer, ones), ones);
    }
    EXPECT_EQ(Apply(PermuteBits, Block{}), Block{});
}

TEST_P(Layers, OneFlippedInputBitChangesOnlyItsOwnColumn) {
    for (const Block& x : test::RandomBlocks(16)) {
        for (int bit = 0; bit < 64; ++bit) {
            Block flipped = ToBlock(ToWord(x) ^ (std::uint64_t{1} << bit));
            std::uint64_t diff =
                ToWord(Apply(ColumnSubstitute, x)) ^ ToWord(Apply(ColumnSubstitute, flipped));
            std::uint64_t column = 0x0101010101010101ull << (bit % 8);
            ASSERT_NE(diff, 0u);
            ASSERT_EQ(diff & ~column, 0u) << "bit " << bit;
        }
    }
}

TEST_P(Layers, ResultDoesNotDependOnTheFormOfTheBitTables) {
    auto blocks = test::RandomBlocks(20);
    std::vector<Block> forward, backward;
    BuildCipherTables(GetParam());  // both tables plain
    for (const Block& x : blocks) {
        forward.push_back(Apply(ColumnSubstitute, x));  // leaves ByteBitTable signed only
    }
    for (const Block& x : blocks) {
        backward.push_back(Apply(ColumnSubstituteInverse, x));  // now both signed
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(Apply(ColumnSubstitute, blocks[i]), forward[i]);
        EXPECT_EQ(Apply(ColumnSubstituteInverse, blocks[i]), backward[i]);
    }
    EXPECT_EQ(Tables.ByteBitTable[0][0], -1);
    EXPECT_EQ(Tables.SubstitutionBitTable[255][0], 1);
}

TEST_P(Layers, EverySingleBitMovesWhereThePermutationSays) {
    for (int bit = 0; bit < 64; ++bit) {
        Block single = ToBlock(std::uint64_t{1} << bit);
        Block moved = Apply(PermuteBits, single);
        ASSERT_EQ(ToWord(moved), std::uint64_t{1} << Tables.InverseBitPermutation[bit]);
        ASSERT_EQ(moved, ReferencePermute(single, Tables.BitPermutation));
        ASSERT_EQ(Apply(PermuteBitsInverse, moved), single);
    }
    EXPECT_EQ(ToWord(Apply(PermuteBits, ToBlock(std::uint64_t{1} << 63))), std::uint64_t{1} << 63);
}

TEST_P(Layers, PermutationKeepsTheNumberOfOnesAndIsUndoneByItsInverse) {
    for (const Block& x : test::RandomBlocks(200)) {
        Block y = Apply(PermuteBits, x);
        ASSERT_EQ(std::popcount(ToWord(y)), std::popcount(ToWord(x)));
        ASSERT_EQ(Apply(PermuteBitsInverse, y), x);
        ASSERT_EQ(Apply(PermuteBits, Apply(PermuteBitsInverse, x)), x);
    }
}

TEST_P(Layers, OutputMayBeTheInputBuffer) {
    for (Layer layer : ProcessWideLayers) {
        for (const Block& x : test::RandomBlocks(4)) {
            Block inPlace = x;
            layer(inPlace.data(), inPlace.data());
            ASSERT_EQ(inPlace, Apply(layer, x));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, Layers, test::TestKeys, test::KeyName);

}  // namespace
}  // namespace jiami
