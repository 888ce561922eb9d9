// SPDX-License-Identifier: MIT
#include "analysis/sbox_tables.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

namespace jiami {
namespace {

// The S-box as the cipher applies it: a block of one round whose column c holds the value v
// comes out with S[v] in column c.
ByteSubstitution SboxThroughTheCipher(const KeyTables& key) {
    ByteSubstitution s{};
    for (int first = 0; first < 256; first += 8) {
        Block in{};
        for (int c = 0; c < 8; ++c) {
            for (int r = 0; r < 8; ++r) {
                in[static_cast<std::size_t>(r)] |=
                    static_cast<std::uint8_t>(((first + c) >> r & 1) << c);
            }
        }
        Block out;
        EncryptBlock(key, in.data(), out.data(), 0);  // schedule digit 0: one round
        for (int c = 0; c < 8; ++c) {
            int v = 0;
            for (int r = 0; r < 8; ++r) {
                v |= (out[static_cast<std::size_t>(r)] >> c & 1) << r;
            }
            s[static_cast<std::size_t>(first + c)] = static_cast<std::uint8_t>(v);
        }
    }
    return s;
}

class SboxTablesForKey : public ::testing::TestWithParam<std::uint32_t> {};

// Both tables and their figures against a count of every (a, b, x), on the S-box that the
// cipher's own network applies.
TEST_P(SboxTablesForKey, MatchABruteForceCount) {
    const auto key = BuildKeyTables(CipherKey{GetParam(), {0, 0, 0, 0, 0, 0, 0}});
    const ByteSubstitution s = SboxThroughTheCipher(*key);
    ASSERT_EQ(s, KeyByteSubstitution(*key));
    const SboxTable ddt = DifferenceTable(KeyByteSubstitution(*key));
    const SboxTable lat = LinearTable(KeyByteSubstitution(*key));
    int uniformity = 0;
    int bias = 0;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            int differences = 0;
            int agreements = 0;
            for (unsigned x = 0; x < 256; ++x) {
                differences += (s[x] ^ s[x ^ a]) == b;
                agreements += (std::popcount(a & x) & 1) == (std::popcount(b & s[x]) & 1);
            }
            ASSERT_EQ(ddt[a][b], differences) << "a " << a << " b " << b;
            ASSERT_EQ(lat[a][b], agreements - 128) << "a " << a << " b " << b;
            if (a != 0) {
                uniformity = std::max(uniformity, differences);
            }
            if (a != 0 && b != 0) {
                bias = std::max(bias, std::abs(agreements - 128));
            }
        }
    }
    EXPECT_EQ(DifferentialUniformity(ddt), uniformity);
    EXPECT_EQ(MaxLinearBias(lat), bias);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SboxTablesForKey,
                         ::testing::Values(0u, 1u, 20240229u, 4294967295u));

// What any permutation gives, and where the identity stands: every difference passes unchanged
// and every relation a -> a holds always.
TEST(SboxTables, IdentityAndPermutationShape) {
    ByteSubstitution identity;
    for (std::size_t v = 0; v < 256; ++v) {
        identity[v] = static_cast<std::uint8_t>(v);
    }
    const SboxTable ddt = DifferenceTable(identity);
    const SboxTable lat = LinearTable(identity);
    EXPECT_EQ(ddt[0][0], 256);
    EXPECT_EQ(ddt[5][5], 256);
    EXPECT_EQ(DifferentialUniformity(ddt), 256);
    EXPECT_EQ(lat[0][0], 128);
    EXPECT_EQ(lat[9][9], 128);
    EXPECT_EQ(lat[9][8], 0);
    EXPECT_EQ(MaxLinearBias(lat), 128);
}

// The key's S-box is far from a random one, close to the other keys' S-boxes: 201 swaps leave
// much of the identity in place.
TEST(SboxTables, TheDefaultKeyAgainstRandomSboxes) {
    const ByteSubstitution s = KeyByteSubstitution(*BuildKeyTables());
    const int uniformity = DifferentialUniformity(DifferenceTable(s));
    const int bias = MaxLinearBias(LinearTable(s));
    const RandomSboxFigures uniform = MeasureRandomSboxes(RandomSboxKind::Uniform, 100);
    const RandomSboxFigures keys = MeasureRandomSboxes(RandomSboxKind::CipherKeys, 100);
    EXPECT_EQ(uniform.samples, 100);
    EXPECT_LE(uniform.uniformity.least, uniform.uniformity.mean);
    EXPECT_GE(uniform.uniformity.most, uniform.uniformity.mean);
    // Far outside the random permutations' spread, inside the keys'.
    EXPECT_GT(uniformity, uniform.uniformity.mean + 5 * uniform.uniformity.deviation);
    EXPECT_GT(bias, uniform.bias.mean + 5 * uniform.bias.deviation);
    EXPECT_GE(uniformity, keys.uniformity.least);
    EXPECT_LE(uniformity, keys.uniformity.most);
    // The same samples in every run.
    const RandomSboxFigures again = MeasureRandomSboxes(RandomSboxKind::Uniform, 100);
    EXPECT_EQ(again.uniformity.mean, uniform.uniformity.mean);
    EXPECT_EQ(again.bias.deviation, uniform.bias.deviation);
}

}  // namespace
}  // namespace jiami
