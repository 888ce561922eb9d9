// SPDX-License-Identifier: MIT
#include "analysis/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

#include "analysis/block_bits.h"
#include "known_answers.h"
#include "test_support.h"

namespace jiami {
namespace {

// Block traces and dependency maps are held to what the cipher computes. A trace lists the block
// after each layer, starting with the input, so substitutions sit at odd states and permutations
// at even ones after 0. The tests compare traces with known ciphertexts, with the column values
// around each substitution, and with the bits a dependency map says an input bit can reach. One
// test runs traces of a second key on another thread while blocks are encrypted under the first,
// and the last one covers the hex form of a block.
TEST(TraceBlock, EndsInTheKnownCiphertextAndDecryptRetracesItStepByStep) {
    for (const test::KnownAnswer& row : test::ReadKnownAnswers()) {
        SCOPED_TRACE(::testing::Message()
                     << "known_answers.txt:" << row.line << ":" << row.comment);
        const auto key = BuildKeyTables(row.key);
        const BlockTrace forward =
            TraceBlock(*key, row.plaintext, row.blockIndex, TraceDirection::Encrypt);
        const int rounds = key->RoundCount(row.blockIndex);
        ASSERT_EQ(forward.rounds, rounds);
        ASSERT_EQ(forward.scheduleDigit, row.key.RoundSchedule[row.blockIndex % 7]);
        // n rounds give the input, n substitutions and n - 1 permutations, which makes 2n states:
        // a schedule digit of 9 means 10 rounds and 20 states.
        ASSERT_EQ(forward.steps.size(), static_cast<std::size_t>(2 * rounds));
        EXPECT_EQ(forward.steps.front().block, row.plaintext);
        EXPECT_EQ(forward.Result(), row.ciphertext);

        const BlockTrace backward =
            TraceBlock(*key, row.ciphertext, row.blockIndex, TraceDirection::Decrypt);
        // This has to stop the test on a mismatch, because the loop indexes both traces by the
        // length of the forward one.
        ASSERT_EQ(backward.steps.size(), forward.steps.size());
        for (std::size_t s = 0; s < forward.steps.size(); ++s) {
            // With three rounds there are six states, so decrypt state 1 must equal encrypt state
            // 4, the block before the last substitution.
            EXPECT_EQ(backward.steps[s].block, forward.steps[forward.steps.size() - 1 - s].block)
                << "decrypt state " << s;
        }
    }
}

TEST(TraceBlock, NamesTheLayersAndRoundsInOrder) {
    // Digit 2 at index 0 gives three rounds and six states. Digit 0 at index 1 serves the
    // single-round case at the end.
    const auto key = BuildKeyTables(CipherKey{1u, {2, 0, 0, 0, 0, 0, 0}});
    const BlockTrace trace = TraceBlock(*key, Block{}, 0, TraceDirection::Encrypt);
    const std::vector<std::pair<TraceLayer, int>> expected = {
        {TraceLayer::Input, 0},      {TraceLayer::Substitute, 1}, {TraceLayer::Permute, 1},
        {TraceLayer::Substitute, 2}, {TraceLayer::Permute, 2},    {TraceLayer::Substitute, 3}};
    ASSERT_EQ(trace.steps.size(), expected.size());
    for (std::size_t s = 0; s < expected.size(); ++s) {
        EXPECT_EQ(trace.steps[s].layer, expected[s].first) << "state " << s;
        EXPECT_EQ(trace.steps[s].round, expected[s].second) << "state " << s;
    }
    const BlockTrace single = TraceBlock(*key, Block{}, 1, TraceDirection::Decrypt);
    ASSERT_EQ(single.steps.size(), 2u);  // a schedule digit 0: one substitution, no permutation
    EXPECT_EQ(single.steps[1].layer, TraceLayer::Substitute);
}

// The columns are read off the network: the unit that fires is the one whose weights equal the
// column (encrypt: the value itself; decrypt: the value whose substitute it is), every other
// unit stays at 6 or below, and the values in and out are those of the states around it.
TEST(TraceBlock, EachColumnFiresTheMatchingUnitAndNoOther) {
    for (const CipherKey& cipherKey : {CipherKey{}, CipherKey{987654321u, {0, 9, 2, 7, 1, 1, 5}}}) {
        const auto key = BuildKeyTables(cipherKey);
        for (const Block& x : test::RandomBlocks(20)) {
            for (TraceDirection direction : {TraceDirection::Encrypt, TraceDirection::Decrypt}) {
                const BlockTrace trace = TraceBlock(*key, x, 5, direction);
                // Starting at 1 and stepping by 2 visits just the substitutions, and s - 1 is then
                // the state that fed each one.
                for (std::size_t s = 1; s < trace.steps.size(); s += 2) {
                    const TraceStep& step = trace.steps[s];
                    ASSERT_EQ(step.layer, TraceLayer::Substitute);
                    for (int c = 0; c < 8; ++c) {
                        const ColumnTrace& column = step.columns[static_cast<std::size_t>(c)];
                        ASSERT_EQ(column.in, ColumnValue(trace.steps[s - 1].block, c));
                        ASSERT_EQ(column.out, ColumnValue(step.block, c));
                        ASSERT_EQ(column.firedUnit,
                                  direction == TraceDirection::Encrypt ? column.in : column.out);
                        ASSERT_LE(column.otherMaxSum, 6);
                        // Some other unit differs from the column in exactly one bit.
                        ASSERT_EQ(column.otherMaxSum, 6);
                    }
                }
            }
        }
    }
}

TEST(TraceDependencies, ReachOnlyWhatTheStructureAllowsAndAvalancheStaysInside) {
    const auto key = BuildKeyTables();
    // Seven consecutive indices use each schedule entry once, so later indices would only repeat
    // these maps.
    for (std::uint64_t index = 0; index < 7; ++index) {
        SCOPED_TRACE(::testing::Message() << "block index " << index);
        for (TraceDirection direction : {TraceDirection::Encrypt, TraceDirection::Decrypt}) {
            const DependencyMap map = TraceDependencies(*key, index, direction);
            ASSERT_EQ(map.dependsOn.size(), static_cast<std::size_t>(2 * key->RoundCount(index)));
            for (int b = 0; b < 64; ++b) {
                // State 0 is the input itself, so each bit's mask holds that bit alone.
                ASSERT_EQ(map.dependsOn[0][static_cast<std::size_t>(b)], std::uint64_t{1} << b);
                // After the first substitution a bit depends on exactly its own column.
                ASSERT_EQ(map.dependsOn[1][static_cast<std::size_t>(b)], ColumnBits(b % 8));
            }
            // dependsOn and reaches hold one relation seen from its two ends: bit i of
            // dependsOn[s][b] must be set exactly when bit b of reaches[s][i] is. The loops
            // compare all 64 * 64 pairs for each state.
            for (std::size_t s = 0; s < map.dependsOn.size(); ++s) {
                for (int i = 0; i < 64; ++i) {
                    for (int b = 0; b < 64; ++b) {
                        const bool depends =
                            (map.dependsOn[s][static_cast<std::size_t>(b)] >> i) & 1;
                        const bool reaches = (map.reaches[s][static_cast<std::size_t>(i)] >> b) & 1;
                        ASSERT_EQ(depends, reaches)
                            << "state " << s << " bit " << b << " input " << i;
                    }
                }
            }
            // A flipped input bit changes only bits that it can reach.
            for (const Block& x : test::RandomBlocks(8)) {
                // Steps of 9 pick bits 0, 9, 18 and so on to 63, which are eight flips that touch
                // each byte and each column once.
                for (int i = 0; i < 64; i += 9) {
                    const BlockTrace a = TraceBlock(*key, x, index, direction);
                    const BlockTrace b = TraceBlock(
                        *key, WordBlock(BlockWord(x) ^ (std::uint64_t{1} << i)), index, direction);
                    for (std::size_t s = 0; s < a.steps.size(); ++s) {
                        const std::uint64_t changed =
                            BlockWord(a.steps[s].block) ^ BlockWord(b.steps[s].block);
                        // The check runs one way only. A changed bit outside the mask fails, but a
                        // reachable bit may well keep its value for a particular block, so
                        // equality would be too strict.
                        ASSERT_EQ(changed & ~map.reaches[s][static_cast<std::size_t>(i)], 0u)
                            << "state " << s << " input bit " << i;
                    }
                }
            }
        }
    }
}

TEST(TraceDependencies, FollowThePermutationBitByBit) {
    // Digit 1 everywhere means two rounds, so the states are input, substitution, permutation,
    // substitution, and state 2 is the permutation under test.
    const auto key = BuildKeyTables(CipherKey{3u, {1, 1, 1, 1, 1, 1, 1}});
    const DependencyMap map = TraceDependencies(*key, 0, TraceDirection::Encrypt);
    ASSERT_EQ(map.layers.size(), 4u);
    EXPECT_EQ(map.layers[2], TraceLayer::Permute);
    // A permuted bit inherits the whole column of its source bit. If the source is bit 19, its
    // column is 19 % 8 = 3 and the expected mask is ColumnBits(3).
    for (int j = 0; j < 64; ++j) {
        // Output bit j of the permutation is the substituted bit BitPermutation[j].
        EXPECT_EQ(map.dependsOn[2][static_cast<std::size_t>(j)],
                  ColumnBits(key->Tables().BitPermutation[j] % 8));
    }
}

TEST(TraceBlock, TheTablesOfOneKeyStayAsTheyWereWhileAnotherIsTracedOnAnotherThread) {
    const auto files = BuildKeyTables();
    // This is a copy taken before the second thread starts, so the final comparison is against the
    // tables as first built.
    const CipherTables before = files->Tables();
    const auto blocks = test::RandomBlocks(50);
    std::vector<Block> expected;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        Block y;
        // The loop position doubles as the block index, so the 50 blocks run through all seven
        // schedule entries.
        EncryptBlock(*files, blocks[i].data(), y.data(), i);
        expected.push_back(y);
    }
    // One thread writes this flag while the other polls it; a plain bool would be a data race.
    std::atomic<bool> stop{false};
    // The lambda captures blocks and stop by reference, so the thread must be joined before either
    // goes out of scope.
    std::thread learner([&] {
        const auto other = BuildKeyTables(CipherKey{55u, {9, 8, 7, 6, 5, 4, 3}});
        while (!stop.load()) {
            for (const Block& x : blocks) {
                TraceBlock(*other, x, 5, TraceDirection::Decrypt);
            }
        }
    });
    // Mismatches are gathered in a flag instead of asserted in the loop. A failing ASSERT would
    // return with the thread still joinable, and destroying such a std::thread terminates the
    // program.
    bool same = true;
    for (int pass = 0; pass < 20; ++pass) {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            Block y;
            EncryptBlock(*files, blocks[i].data(), y.data(), i);
            same = same && y == expected[i];
        }
    }
    // The flag must be set before the join, since the thread's loop has no other exit and join
    // would wait forever.
    stop = true;
    learner.join();
    EXPECT_TRUE(same);
    EXPECT_EQ(std::memcmp(&before, &files->Tables(), sizeof before), 0);
}

TEST(BlockHex, ReadsSixteenDigitsByteZeroFirstAndNothingElse) {
    const auto block = ParseBlockHex("0001020304050607");
    ASSERT_TRUE(block);
    // Byte 0 is the low end of the word, so text that starts with 00 and ends with 07 reads as a
    // number with 07 at the top.
    EXPECT_EQ(BlockWord(*block), 0x0706050403020100ull);
    EXPECT_EQ(BlockHex(*block), "0001020304050607");
    // Upper and lower case may be mixed, and the last two digits land in byte 7.
    EXPECT_EQ(ParseBlockHex("FFfe00000000000A").value()[7], 0x0A);
    // The last three strings are 16 characters long, so a length check alone would let them
    // through; the digits themselves have to be examined.
    for (const char* bad : {"", "000102030405060", "00010203040506070", "000102030405060g",
                            " 001020304050607", "0x01020304050607"}) {
        EXPECT_FALSE(ParseBlockHex(bad)) << bad;
    }
}

}  // namespace
}  // namespace jiami
