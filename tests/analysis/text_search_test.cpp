// SPDX-License-Identifier: MIT
#include "analysis/text_search.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "cipher/seed_tables.h"

namespace jiami {
namespace {

std::vector<std::uint8_t> ReadText(const std::string& name) {
    std::ifstream in(std::string(JIAMI_TEXTS) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// As the window writes yf.txt: padded with 1 to 8 spaces, then encrypted.
std::vector<std::uint8_t> Encrypted(std::vector<std::uint8_t> text, const CipherKey& key) {
    text.insert(text.end(), BlockSize - text.size() % BlockSize, ' ');
    EncryptBlocks(*BuildKeyTables(key), text.data(), text.data(), text.size() / BlockSize, 0);
    return text;
}

constexpr std::uint64_t Planted = 3'000'000;
constexpr std::uint64_t Around = 60'000;

TextSearchResult Search(const std::vector<std::uint8_t>& cipher) {
    TextSearchOptions options;
    options.positions = {Planted - Around, Planted + Around};
    return SearchTextKeys(cipher, options);
}

struct TextCase {
    const char* name;
    const char* file;
    std::array<int, ScheduleLength> schedule;
    const char* encoding;
};

class SearchTextKeysOnText : public ::testing::TestWithParam<TextCase> {};

// The planted key comes first, every digit decided, and its decryption is the text.
TEST_P(SearchTextKeysOnText, FindsThePlantedKeyFirst) {
    const CipherKey key{SeedAtPosition(Planted), GetParam().schedule};
    const TextSearchResult result = Search(Encrypted(ReadText(GetParam().file), key));
    ASSERT_FALSE(result.candidates.empty());
    const TextKeyCandidate& best = result.candidates.front();
    EXPECT_EQ(best.seed, key.seed);
    EXPECT_EQ(ScheduleText(best.schedule), ScheduleText(key.RoundSchedule));
    EXPECT_EQ(best.reading.encoding, GetParam().encoding);
    EXPECT_EQ(best.reading.invalid, 0u);
    EXPECT_EQ(result.seedsSearched, 2 * Around + 1);
    for (std::size_t i = 1; i < result.candidates.size(); ++i) {
        EXPECT_LE(result.candidates[i].reading.Score(), best.reading.Score());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SearchTextKeysOnText,
    ::testing::Values(
        TextCase{"ChineseGbk", "spring-morning.gbk.txt", {3, 1, 4, 1, 5, 9, 2}, "GBK"},
        TextCase{"GbkWithDigitsAndCrLf", "meeting-notice.gbk.txt", {0, 9, 9, 0, 2, 7, 1}, "GBK"},
        TextCase{"ChineseUtf8", "spring-morning.utf8.txt", {8, 0, 6, 2, 2, 5, 4}, "UTF-8"},
        TextCase{"Ascii", "river.ascii.txt", {9, 9, 9, 9, 9, 9, 9}, "ASCII"}),
    [](const auto& row) { return std::string(row.param.name); });

// UTF-16's zero bytes are no text that the search knows: the planted key is not among what it
// keeps.
TEST(SearchTextKeys, AnotherEncodingIsRefused) {
    const CipherKey key{SeedAtPosition(Planted), {3, 1, 4, 1, 5, 9, 2}};
    const TextSearchResult result = Search(Encrypted(ReadText("spring-morning.utf16.txt"), key));
    for (const TextKeyCandidate& c : result.candidates) {
        EXPECT_NE(c.seed, key.seed);
    }
}

// A ciphertext of three blocks decides only the digits of its classes.
TEST(SearchTextKeys, ShortCiphertextLeavesClassesWithoutBlocksUnknown) {
    const CipherKey key{SeedAtPosition(Planted), {3, 1, 4, 1, 5, 9, 2}};
    std::vector<std::uint8_t> text = ReadText("river.ascii.txt");
    text.resize(24);
    const TextSearchResult result = Search(Encrypted(text, key));
    ASSERT_EQ(result.blocks, 4u);  // 24 bytes and 8 spaces
    const auto planted =
        std::find_if(result.candidates.begin(), result.candidates.end(),
                     [&](const TextKeyCandidate& c) { return c.seed == key.seed; });
    ASSERT_NE(planted, result.candidates.end());
    EXPECT_EQ(ScheduleText(planted->schedule), "3141???");
    EXPECT_THROW(SearchTextKeys(std::vector<std::uint8_t>(7), {}), std::invalid_argument);
    // Over every seed, nearly all would pass for text: refused before it starts.
    try {
        SearchTextKeys(Encrypted(text, key), {});
        ADD_FAILURE() << "searched";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("too few to tell text from chance"), std::string::npos)
            << e.what();
    }
}

TEST(ReadAsText, TellsTheEncodingsApart) {
    struct Row {
        std::string bytes;
        const char* encoding;
        std::size_t invalid;
    };
    const Row rows[] = {
        {"plain words", "ASCII", 0},
        {"\xb4\xba\xcc\xec", "GBK", 0},            // 春天
        {"\xe6\x98\xa5\xe5\xa4\xa9", "UTF-8", 0},  // 春天
        {"a\x01"
         "b",
         "ASCII", 1},
        {"\xb4\x0a\xcc\xec", "GBK", 1},  // a lead byte before a line feed
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        const TextReading r = ReadAsText(
            std::span(reinterpret_cast<const std::uint8_t*>(row.bytes.data()), row.bytes.size()));
        EXPECT_EQ(r.encoding, row.encoding);
        EXPECT_EQ(r.invalid, row.invalid);
    }
}

}  // namespace
}  // namespace jiami
