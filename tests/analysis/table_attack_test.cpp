// SPDX-License-Identifier: MIT
#include "analysis/table_attack.h"

#include <gtest/gtest.h>

#include <string>

namespace jiami {
namespace {

std::vector<std::uint8_t> Encrypted(const KeyTables& key, std::vector<std::uint8_t> text) {
    EncryptBlocks(key, text.data(), text.data(), text.size() / BlockSize, 0);
    return text;
}

BitPermutationTable KeyPermutation(const KeyTables& key) {
    BitPermutationTable p{};
    for (std::size_t j = 0; j < 64; ++j) {
        p[j] = key.Tables().BitPermutation[j];
    }
    return p;
}

struct PlantedKey {
    const char* name;
    CipherKey key;
    bool readsS;
    bool readsP;
    const char* schedule;  // what the attack decides
};

class TablesOffChosenText : public ::testing::TestWithParam<PlantedKey> {};

TEST_P(TablesOffChosenText, ReadsWhatThePlantedKeyAllows) {
    const PlantedKey& planted = GetParam();
    const auto key = BuildKeyTables(planted.key);
    const std::vector<std::uint8_t> chosen = ChosenPlaintext();
    const TableAttackResult result = ReadTablesOffChosenText(chosen, Encrypted(*key, chosen));
    EXPECT_EQ(ScheduleText(result.schedule), planted.schedule);
    ASSERT_EQ(result.sbox.has_value(), planted.readsS);
    ASSERT_EQ(result.permutation.has_value(), planted.readsP);
    if (result.sbox) {
        EXPECT_EQ(*result.sbox, KeyByteSubstitution(*key));
        EXPECT_EQ(planted.key.RoundSchedule[static_cast<std::size_t>(result.sboxClass)], 0);
    }
    if (result.permutation) {
        EXPECT_EQ(*result.permutation, KeyPermutation(*key));
        EXPECT_EQ(planted.key.RoundSchedule[static_cast<std::size_t>(result.permutationClass)], 1);
        EXPECT_EQ(result.bound, "");
    } else {
        // Says what it lacked.
        EXPECT_NE(result.bound.find(result.sbox ? "two rounds" : "one round"), std::string::npos)
            << result.bound;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TablesOffChosenText,
    ::testing::Values(
        PlantedKey{"ZeroAndOne", {12345, {3, 0, 4, 1, 5, 9, 2}}, true, true, "3041592"},
        PlantedKey{
            "SeveralZerosAndOnes", {4294967295u, {1, 0, 0, 9, 1, 8, 0}}, true, true, "1009180"},
        PlantedKey{"ZeroFirstOneLast", {7, {0, 2, 3, 4, 5, 6, 1}}, true, true, "0234561"},
        PlantedKey{"ZeroWithoutOne", {99, {3, 0, 4, 2, 5, 9, 2}}, true, false, "?0?????"},
        PlantedKey{"OneWithoutZero", {99, {3, 1, 4, 1, 5, 9, 2}}, false, false, "???????"},
        PlantedKey{"TheBuiltInKey", {}, false, false, "???????"}),
    [](const auto& row) { return std::string(row.param.name); });

// A ciphertext that stops early leaves the classes short of the 32 blocks that cover every
// value: nothing is read, and the bound says so; a ciphertext of another key's decides no digit.
TEST(TablesOffChosenText, ShortOrForeignCiphertext) {
    const auto key = BuildKeyTables(CipherKey{5, {0, 1, 2, 3, 4, 5, 6}});
    const std::vector<std::uint8_t> chosen = ChosenPlaintext();
    std::vector<std::uint8_t> cipher = Encrypted(*key, chosen);
    cipher.resize(100 * BlockSize + 3);
    const TableAttackResult shortResult = ReadTablesOffChosenText(chosen, cipher);
    EXPECT_FALSE(shortResult.sbox);
    EXPECT_NE(shortResult.bound.find("fewer than 32 blocks"), std::string::npos);

    // Another key's ciphertext for the classes past the first two: S and P are read, the rest
    // fits no digit.
    const auto other = BuildKeyTables(CipherKey{6, {0, 1, 2, 3, 4, 5, 6}});
    std::vector<std::uint8_t> mixed = Encrypted(*key, chosen);
    const std::vector<std::uint8_t> foreign = Encrypted(*other, chosen);
    for (std::size_t b = 0; b < chosen.size() / BlockSize; ++b) {
        if (b % ScheduleLength >= 2) {
            std::copy_n(foreign.begin() + static_cast<long>(8 * b), 8,
                        mixed.begin() + static_cast<long>(8 * b));
        }
    }
    const TableAttackResult mixedResult = ReadTablesOffChosenText(chosen, mixed);
    EXPECT_TRUE(mixedResult.sbox);
    EXPECT_TRUE(mixedResult.permutation);
    EXPECT_EQ(ScheduleText(mixedResult.schedule), "01?????");
    EXPECT_NE(mixedResult.bound.find("2, 3, 4, 5 and 6"), std::string::npos) << mixedResult.bound;

    EXPECT_THROW(ReadTablesOffChosenText(chosen, std::vector<std::uint8_t>(7)),
                 std::invalid_argument);
}

// The chosen text puts each value 0..255 once in a column of each class's value blocks.
TEST(TablesOffChosenText, ChosenTextCoversEveryValueInEveryClass) {
    const std::vector<std::uint8_t> chosen = ChosenPlaintext();
    ASSERT_EQ(chosen.size(), ScheduleLength * ChosenBlocksPerClass * BlockSize);
    for (std::size_t c = 0; c < ScheduleLength; ++c) {
        std::array<int, 256> seen{};
        for (std::size_t k = 0; k < ValueBlocksPerClass; ++k) {
            const std::uint8_t* block = chosen.data() + 8 * (7 * k + c);
            for (int column = 0; column < 8; ++column) {
                int v = 0;
                for (int r = 0; r < 8; ++r) {
                    v |= (block[r] >> column & 1) << r;
                }
                ++seen[static_cast<std::size_t>(v)];
            }
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256) << "class " << c;
    }
}

}  // namespace
}  // namespace jiami
