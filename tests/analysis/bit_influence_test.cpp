// SPDX-License-Identifier: MIT
// A bit's influence through a trace: from the input it must be what TraceDependencies says the
// input bit reaches, back to the input what the bit depends on, and flipping a bit of a state
// may change only the later bits it reaches.
#include "analysis/bit_influence.h"

#include <gtest/gtest.h>

#include <bit>

#include "analysis/block_bits.h"

namespace jiami {
namespace {

// Runs the same checks for encryption and decryption, with the direction as the test parameter.
// One test compares TraceBitInfluence with the dependency map, a separate computation of the same
// relation; the other flips bits in the middle of a real trace and recomputes the later states
// layer by layer. A plain test at the end covers the limits of the arguments.
class BitInfluenceTest : public ::testing::TestWithParam<TraceDirection> {};

TEST_P(BitInfluenceTest, AgreesWithTheDependencyMapAtTheInput) {
    const auto key = BuildKeyTables(CipherKey{});
    for (std::uint64_t index : {0u, 1u, 5u}) {  // 4, 2 and 10 rounds
        const DependencyMap map = TraceDependencies(*key, index, GetParam());
        const int states = static_cast<int>(map.layers.size());
        for (int bit = 0; bit < 64; ++bit) {
            // Starting at state 0, entry s is the set of bits in state s that the input bit can
            // reach, one bit of the word for each.
            const auto fromInput = TraceBitInfluence(*key, index, GetParam(), 0, bit);
            ASSERT_EQ(static_cast<int>(fromInput.size()), states);
            for (int s = 0; s < states; ++s) {
                EXPECT_EQ(fromInput[static_cast<std::size_t>(s)],
                          map.reaches[static_cast<std::size_t>(s)][static_cast<std::size_t>(bit)])
                    << "index " << index << " bit " << bit << " state " << s;
                // The same call started from state s also looks backwards: entry 0 is then the set
                // of input bits that this bit depends on.
                const auto back = TraceBitInfluence(*key, index, GetParam(), s, bit);
                EXPECT_EQ(back[0],
                          map.dependsOn[static_cast<std::size_t>(s)][static_cast<std::size_t>(bit)])
                    << "index " << index << " bit " << bit << " state " << s;
                // At its own state a bit influences only itself, whichever state the call starts
                // from.
                EXPECT_EQ(back[static_cast<std::size_t>(s)], std::uint64_t{1} << bit);
            }
        }
    }
}

TEST_P(BitInfluenceTest, AFlippedBitChangesOnlyWhatItReaches) {
    const auto key = BuildKeyTables(CipherKey{});
    const std::uint64_t index = 5;
    // The unchanged trace is the reference that each rerun below is compared with.
    const BlockTrace trace = TraceBlock(*key, WordBlock(0x0123456789abcdefull), index, GetParam());
    const int states = static_cast<int>(trace.steps.size());
    // Rerun the layers after state `s` from the state with bit `bit` flipped.
    for (int s = 1; s < states; s += 3) {
        for (int bit : {0, 17, 63}) {
            const auto reach = TraceBitInfluence(*key, index, GetParam(), s, bit);
            // XOR with a single set bit flips it and leaves the other 63 as the trace had them.
            Block current = WordBlock(BlockWord(trace.steps[static_cast<std::size_t>(s)].block) ^
                                      (std::uint64_t{1} << bit));
            for (int t = s + 1; t < states; ++t) {
                Block next;
                const bool forward = GetParam() == TraceDirection::Encrypt;
                // State 0 is the input, so odd states follow a substitution and even ones a
                // permutation. This holds in both directions; decryption uses the inverse layers
                // in the same alternation.
                if (t % 2 == 1) {
                    forward ? ColumnSubstitute(*key, current.data(), next.data())
                            : ColumnSubstituteInverse(*key, current.data(), next.data());
                } else {
                    forward ? PermuteBits(*key, current.data(), next.data())
                            : PermuteBitsInverse(*key, current.data(), next.data());
                }
                // The flipped state is carried on through the layers, so a difference can spread
                // from one state to the next.
                current = next;
                const std::uint64_t changed =
                    BlockWord(current) ^ BlockWord(trace.steps[static_cast<std::size_t>(t)].block);
                // Leaves the bits that changed without being in the reach. With changed 0110 and
                // reach 0111 nothing is left and the check passes. Equality would be too strict,
                // as a bit that can be reached need not change for this one block.
                EXPECT_EQ(changed & ~reach[static_cast<std::size_t>(t)], 0u)
                    << "state " << s << " bit " << bit << " later state " << t;
            }
        }
    }
}

// The lambda gives the two instances readable names in the test output in place of numbers.
INSTANTIATE_TEST_SUITE_P(Directions, BitInfluenceTest,
                         ::testing::Values(TraceDirection::Encrypt, TraceDirection::Decrypt),
                         [](const auto& row) {
                             return row.param == TraceDirection::Encrypt ? "Encrypt" : "Decrypt";
                         });

TEST(BitInfluence, RefusesStatesAndBitsOutsideTheTrace) {
    const auto key = BuildKeyTables(CipherKey{});  // block 1: 2 rounds, 4 states
    // The states are numbered 0 to 3, so 4 and -1 lie just outside them, as 64 does for the bits.
    EXPECT_THROW(TraceBitInfluence(*key, 1, TraceDirection::Encrypt, 4, 0), std::out_of_range);
    EXPECT_THROW(TraceBitInfluence(*key, 1, TraceDirection::Encrypt, -1, 0), std::out_of_range);
    EXPECT_THROW(TraceBitInfluence(*key, 1, TraceDirection::Encrypt, 0, 64), std::out_of_range);
}

}  // namespace
}  // namespace jiami
