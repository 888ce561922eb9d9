// SPDX-License-Identifier: MIT
#include "commands/block_rules.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <optional>
#include <string_view>

#include "commands/key_text.h"

namespace jiami::test {
namespace {

// Pins how lengths and short texts are cut and padded into 8-byte blocks, and how decimal text
// becomes a seed or a schedule. The tests share no state, so their order is free. Text that does
// not fit gives nullopt, not a truncated value.
TEST(BlockRules, LengthsFallIntoWholeBlocksATailAndOneToEightSpaces) {
    struct Case {
        std::uint64_t length;
        std::size_t spaces;
        std::uint64_t whole;
        std::size_t trailing;
    };
    // A length that is already whole still gets a full block of spaces: 8 takes 8, while 9 takes 7
    // to reach 16.
    const Case cases[] = {
        {0, 8, 0, 0},
        {1, 7, 0, 1},
        {7, 1, 0, 7},
        {8, 8, 8, 0},
        {9, 7, 8, 1},
        {UINT64_C(1) << 40, 8, UINT64_C(1) << 40, 0},
        {UINT64_MAX, 8 - UINT64_MAX % 8, UINT64_MAX - UINT64_MAX % 8, UINT64_MAX % 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaddingSpaces(c.length), c.spaces) << c.length;
        EXPECT_EQ(WholeBlockBytes(c.length), c.whole) << c.length;
        EXPECT_EQ(TrailingBytes(c.length), c.trailing) << c.length;
        // Near the maximum the padded sum wraps: UINT64_MAX plus its 1 space is 0.
        if (c.length < UINT64_MAX - 8) {
            EXPECT_EQ(PaddedLength(c.length) % BlockSize, 0u) << c.length;
        }
    }
}

TEST(BlockRules, ATextOfAtMostEightBytesIsOneBlockWithSpacesAfterIt) {
    EXPECT_EQ(SpacePaddedBlock(""), (Block{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
    EXPECT_EQ(SpacePaddedBlock(" ab"), (Block{' ', 'a', 'b', ' ', ' ', ' ', ' ', ' '}));
    // The explicit length keeps the embedded zeros; without it the view would end after 'a'.
    EXPECT_EQ(SpacePaddedBlock(std::string_view("a\0b\0c\0d\0", 8)),
              (Block{'a', 0, 'b', 0, 'c', 0, 'd', 0}));
    EXPECT_EQ(SpacePaddedBlock("123456789"), std::nullopt);
}

TEST(KeyText, TheSeedIsDecimalDigitsWithinThirtyTwoBits) {
    EXPECT_EQ(ParseSeedText("0"), 0u);
    EXPECT_EQ(ParseSeedText("0042"), 42u);
    EXPECT_EQ(ParseSeedText("4294967295"), 4294967295u);
    // Twenty nines overflow even 64 bits, so a wrapped accumulator would show here.
    for (std::string_view bad :
         {"", "4294967296", "99999999999999999999", "-1", "+1", " 1", "1 ", "0x10", "1e3"}) {
        EXPECT_EQ(ParseSeedText(bad), std::nullopt) << bad;
    }
}

TEST(KeyText, TheScheduleIsExactlySevenDigits) {
    EXPECT_EQ(ParseScheduleText("3141592"), (std::array<int, ScheduleLength>{3, 1, 4, 1, 5, 9, 2}));
    EXPECT_EQ(ParseScheduleText("0000009"), (std::array<int, ScheduleLength>{0, 0, 0, 0, 0, 0, 9}));
    // The last three have seven characters, so a length check alone would accept them.
    for (std::string_view bad : {"", "314159", "31415926", "314159a", "3141 92", "-141592"}) {
        EXPECT_EQ(ParseScheduleText(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace jiami::test
