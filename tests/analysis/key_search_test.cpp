// SPDX-License-Identifier: MIT
// The key search: planted keys found again from known plaintext, searched over a few hundred
// seeds around the planted one.
#include "analysis/key_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher/seed_tables.h"
#include "commands/commands.h"

namespace jiami {
namespace {

// A text at the end of the plaintext, with a run of spaces in it as the window's has.
constexpr std::string_view Trailer =
    "\r\nThe heading\r\nA title            Its poet\r\nLine one;\r\nLine two.\r\n   2003.3.1.";

std::vector<std::uint8_t> Encrypt(const CipherKey& key, std::string_view plaintext) {
    std::vector<std::uint8_t> out(plaintext.size());
    const auto tables = BuildKeyTables(key);
    EncryptBlocks(*tables, reinterpret_cast<const std::uint8_t*>(plaintext.data()), out.data(),
                  plaintext.size() / BlockSize, 0);
    return out;
}

std::string RandomText(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string text(size, ' ');
    for (char& c : text) {
        c = static_cast<char>(rng());
    }
    return text;
}

KeySearchOptions Around(std::uint32_t seed, std::uint64_t width = 200) {
    KeySearchOptions options;
    options.seeds.first = seed > width ? seed - width : 0;
    options.seeds.last = std::min<std::uint64_t>(std::uint64_t{seed} + width, 0xFFFFFFFFu);
    return options;
}

std::vector<CandidateKey> Search(const std::vector<KnownText>& texts,
                                 const KeySearchOptions& options) {
    return SearchKeys(texts, options).candidates;
}

struct Planted {
    std::string name;
    CipherKey key;
    std::string plaintext;  // whole blocks
    std::string known;
    std::uint64_t at;      // where `known` starts in the plaintext
    std::string schedule;  // what the search can learn of the schedule
};

class PlantedKey : public ::testing::TestWithParam<Planted> {};

// The planted key is the one candidate, with each digit its known blocks decide and no other,
// checked on every block whose class is known.
TEST_P(PlantedKey, IsFoundWithTheDigitsItsKnownBlocksDecide) {
    const Planted& p = GetParam();
    const std::vector<std::uint8_t> ciphertext = Encrypt(p.key, p.plaintext);
    std::string known = p.known;
    const std::vector<KnownText> texts = {MakeKnownText("known", known, p.at, {0, ciphertext})};
    const KeySearchResult result = SearchKeys(texts, Around(p.key.seed));
    ASSERT_EQ(result.candidates.size(), 1u);
    const CandidateKey& found = result.candidates[0];
    EXPECT_EQ(found.seed, p.key.seed);
    EXPECT_EQ(ScheduleText(found.schedule), p.schedule);
    EXPECT_EQ(found.knownText, 0u);
    std::vector<std::uint64_t> expected;
    for (const KnownBlock& b : texts[0].blocks) {
        if (p.schedule[b.index % 7] != '?') {
            expected.push_back(b.index);
        }
    }
    EXPECT_EQ(found.checkedBlocks, expected);
    EXPECT_TRUE(TurnsIntoKnownText(found, texts[0]));
    EXPECT_EQ(result.seedsSearched, result.seeds.Size());
    EXPECT_FALSE(result.cancelled);
}

const Planted PlantedKeys[] = {
    // All seven classes known from a whole plaintext.
    {"WholeText",
     {2654435761u, {3, 1, 4, 1, 5, 9, 2}},
     RandomText(80, 1),
     RandomText(80, 1),
     0,
     "3141592"},
    // Zeros (one substitution, no permutation) and nines; repeated digits.
    {"ZerosAndNines",
     {7u, {0, 0, 9, 0, 9, 9, 0}},
     RandomText(64, 2),
     RandomText(64, 2),
     0,
     "0090990"},
    // A fragment of three whole blocks at block 5: classes 5, 6 and 0 only.
    {"FragmentAtAnOffset",
     {4294967295u, {8, 8, 2, 7, 1, 6, 5}},
     RandomText(96, 3),
     RandomText(96, 3).substr(40, 24),
     40,
     "8????65"},
    // Starting inside block 2 and ending inside block 5: the parts of blocks 2 and 5 decide
    // their digits as the whole blocks 3 and 4 do.
    {"PartBlocksAtBothEnds",
     {123456u, {1, 2, 3, 4, 5, 6, 7}},
     RandomText(64, 4),
     RandomText(64, 4).substr(19, 25),
     19,
     "??3456?"},
    // A first seed of 0 at the start of the range.
    {"SeedZero", {0u, {2, 2, 2, 2, 2, 2, 2}}, RandomText(56, 5), RandomText(56, 5), 0, "2222222"},
};

INSTANTIATE_TEST_SUITE_P(Keys, PlantedKey, ::testing::ValuesIn(PlantedKeys),
                         [](const ::testing::TestParamInfo<Planted>& planted) {
                             return planted.param.name;
                         });

std::string WithTrailer(const std::string& typed, std::size_t pad) {
    std::string plaintext = typed + std::string(Trailer) + std::string(pad, ' ');
    EXPECT_EQ(plaintext.size() % BlockSize, 0u);
    return plaintext;
}

// The trailing text at every padding: the planted key fits the guess of its own padding and
// no other, though several guesses share the block of spaces that the seeds are tried on.
TEST(TrailingKnownTexts, FindTheKeyAtEveryPadding) {
    const CipherKey key{31337u, {5, 0, 9, 9, 3, 0, 1}};
    for (std::size_t pad = 1; pad <= BlockSize; ++pad) {
        SCOPED_TRACE("padding " + std::to_string(pad));
        const std::size_t typed = (BlockSize - (Trailer.size() + pad) % BlockSize) % BlockSize + 16;
        const std::string plaintext = WithTrailer(RandomText(typed, 9), pad);
        const std::vector<std::uint8_t> ciphertext = Encrypt(key, plaintext);
        const std::vector<KnownText> texts =
            TrailingKnownTexts(Trailer, ciphertext.size(), {0, ciphertext});
        ASSERT_EQ(texts.size(), 8u);
        EXPECT_EQ(texts[pad - 1].name, "padding " + std::to_string(pad));
        const KeySearchResult result = SearchKeys(texts, Around(key.seed, 100));
        ASSERT_EQ(result.candidates.size(), 1u);
        EXPECT_EQ(result.candidates[0].seed, key.seed);
        EXPECT_EQ(result.candidates[0].knownText, pad - 1);
        EXPECT_EQ(ScheduleText(result.candidates[0].schedule), "5099301");
        // Fewer blocks to try than guesses: the block of spaces serves several.
        std::vector<std::uint64_t> tried;
        for (const auto& [guess, index] : result.probes) {
            tried.push_back(index);
        }
        std::sort(tried.begin(), tried.end());
        tried.erase(std::unique(tried.begin(), tried.end()), tried.end());
        EXPECT_LT(tried.size(), 8u);
    }
}

// Only the part that the ciphertext holds: a file shorter than the text, and the range read
// from the end of a long file.
TEST(TrailingKnownTexts, CoverOnlyTheCiphertextGiven) {
    const std::vector<std::uint8_t> ciphertext(24, 0x5A);
    const std::vector<KnownText> texts = TrailingKnownTexts(Trailer, 24, {0, ciphertext});
    for (const KnownText& text : texts) {
        ASSERT_EQ(text.blocks.size(), 3u);
        EXPECT_TRUE(text.blocks[0].Whole());
    }
    EXPECT_EQ(std::string(texts[7].blocks[2].plaintext.begin(), texts[7].blocks[2].plaintext.end()),
              "        ");
    const ByteRange range = TrailingTextRange(Trailer.size(), 8000);
    EXPECT_EQ(range.end, 8000u);
    EXPECT_EQ(range.first % BlockSize, 0u);
    EXPECT_LE(range.first, 8000 - Trailer.size() - 8);
    EXPECT_GT(range.first + BlockSize, 8000 - Trailer.size() - 8);
}

TEST(SearchKeys, AWrongKnownTextFitsNoKey) {
    const CipherKey key{99u, {1, 1, 1, 1, 1, 1, 1}};
    const std::vector<std::uint8_t> ciphertext = Encrypt(key, RandomText(64, 6));
    const std::vector<KnownText> texts = {
        MakeKnownText("wrong", RandomText(64, 7), 0, {0, ciphertext})};
    const KeySearchResult result = SearchKeys(texts, Around(key.seed));
    EXPECT_TRUE(result.candidates.empty());
    EXPECT_EQ(result.seedsSearched, result.seeds.Size());
}

TEST(SearchKeys, RefusesWhatCannotBeSearched) {
    const std::vector<std::uint8_t> ciphertext(64, 1);
    const std::vector<KnownText> shorter = {MakeKnownText("short", "1234567", 0, {0, ciphertext})};
    const std::vector<KnownText> ones = {
        MakeKnownText("ones", std::string(8, '\xff'), 8, {0, ciphertext})};
    const std::vector<KnownText> none;
    const std::vector<KnownText> good = {
        MakeKnownText("good", RandomText(8, 1), 0, {0, ciphertext})};
    KeySearchOptions backwards;
    backwards.seeds = {10, 9};
    KeySearchOptions beyond;
    beyond.seeds = {0, std::uint64_t{1} << 32};
    EXPECT_THROW(SearchKeys(shorter, {}), std::invalid_argument);
    EXPECT_THROW(SearchKeys(ones, {}), std::invalid_argument);
    EXPECT_THROW(SearchKeys(none, {}), std::invalid_argument);
    EXPECT_THROW(SearchKeys(good, backwards), std::invalid_argument);
    EXPECT_THROW(SearchKeys(good, beyond), std::invalid_argument);
}

// Parts of a range, searched one by one, give what the whole range gives.
TEST(PartOfSeeds, PartsTogetherAreTheWholeSearch) {
    const SeedRange whole{1000, 1999};
    for (std::uint64_t n : {1u, 3u, 7u, 1000u}) {
        std::uint64_t next = whole.first;
        for (std::uint64_t k = 1; k <= n; ++k) {
            const SeedRange part = PartOfSeeds(whole, k, n);
            EXPECT_EQ(part.first, next);
            EXPECT_GE(part.Size(), whole.Size() / n);
            EXPECT_LE(part.Size(), whole.Size() / n + 1);
            next = part.last + 1;
        }
        EXPECT_EQ(next, whole.last + 1);
    }
    const SeedRange all{0, 0xFFFFFFFFu};
    EXPECT_EQ(PartOfSeeds(all, 16, 16).last, 0xFFFFFFFFu);
    EXPECT_THROW(PartOfSeeds(whole, 0, 3), std::invalid_argument);
    EXPECT_THROW(PartOfSeeds(whole, 4, 3), std::invalid_argument);
    EXPECT_THROW(PartOfSeeds(whole, 1, 1001), std::invalid_argument);

    // Two planted seeds that fit the same known block, in different parts.
    const std::string plaintext = RandomText(56, 8);
    const CipherKey a{1100u, {4, 4, 4, 4, 4, 4, 4}};
    const CipherKey b{1900u, {6, 5, 4, 3, 2, 1, 0}};
    const std::vector<KnownText> texts = {
        MakeKnownText("a", plaintext, 0, {0, Encrypt(a, plaintext)}),
        MakeKnownText("b", plaintext, 0, {0, Encrypt(b, plaintext)})};
    KeySearchOptions options;
    options.seeds = whole;
    const std::vector<CandidateKey> all_ = Search(texts, options);
    ASSERT_EQ(all_.size(), 2u);
    std::vector<CandidateKey> joined;
    for (std::uint64_t k = 1; k <= 3; ++k) {
        options.seeds = PartOfSeeds(whole, k, 3);
        const std::vector<CandidateKey> part = Search(texts, options);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    ASSERT_EQ(joined.size(), all_.size());
    for (std::size_t i = 0; i < joined.size(); ++i) {
        EXPECT_EQ(joined[i].seed, all_[i].seed);
        EXPECT_EQ(joined[i].schedule, all_[i].schedule);
        EXPECT_EQ(joined[i].knownText, all_[i].knownText);
    }
}

// Known texts with blocks that few seeds fail to meet: spaces and other repeated bytes, whose
// columns take one or two values, under classes of one substitution (digit 0), and the zero
// block, which a seed that keeps 0 leaves as it is at every round count. Seed 3123276928 keeps
// 0, so under it such a block comes out as it went in, as it does under about one seed in five,
// each of which would go to the full check. The search tries the blocks that filter best
// instead: of the seeds around the key, only the key itself reaches the full check, whatever the
// schedule, and it is found as before.
struct FilterCase {
    std::string name;
    CipherKey key;
    bool demonstration;  // the desktop program's text after "xxxxxxxx"; else RepeatedBytes
};

const std::string RepeatedBytes =
    std::string(8, '\0') + "xxxxxxxx" + std::string(8, ' ') + "@@@@@@@@" + RandomText(16, 12);

TEST(SearchKeys, TriesTheBlocksThatFilterBest) {
    const FilterCase cases[] = {
        {"demonstration, 1111011", {3123276928u, {1, 1, 1, 1, 0, 1, 1}}, true},
        {"demonstration, 1110111", {3123276928u, {1, 1, 1, 0, 1, 1, 1}}, true},
        {"demonstration, all zeros", {3123276928u, {0, 0, 0, 0, 0, 0, 0}}, true},
        {"demonstration, no zeros", {3123276928u, {3, 1, 4, 1, 5, 9, 2}}, true},
        {"demonstration, 2255091", {4247126031u, {2, 2, 5, 5, 0, 9, 1}}, true},
        {"demonstration, a seed that moves 0", {1932357898u, {0, 8, 9, 6, 0, 0, 8}}, true},
        {"repeated bytes, all zeros", {3123276928u, {0, 0, 0, 0, 0, 0, 0}}, false},
        {"repeated bytes, no zeros", {3123276928u, {9, 9, 9, 9, 9, 9, 9}}, false},
        {"repeated bytes, zeros and others", {3123276928u, {0, 4, 0, 4, 0, 4, 0}}, false},
        {"repeated bytes, a seed that moves 0", {1932357898u, {0, 0, 0, 0, 0, 0, 0}}, false},
    };
    const AppendedDemonstration demonstration = AppendedDemonstrationText();
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string plaintext =
            c.demonstration ? "xxxxxxxx" + demonstration.afterText : RepeatedBytes;
        if (c.demonstration) {
            plaintext.append(BlockSize - plaintext.size() % BlockSize, ' ');
        }
        const std::vector<std::uint8_t> ciphertext = Encrypt(c.key, plaintext);
        std::vector<KnownText> texts;
        if (c.demonstration) {
            // As crack --demo guesses: either form of the text, at every padding.
            for (const std::string& form :
                 {demonstration.afterText, demonstration.afterLineBreak}) {
                std::vector<KnownText> more =
                    TrailingKnownTexts(form, ciphertext.size(), {0, ciphertext});
                texts.insert(texts.end(), more.begin(), more.end());
            }
        } else {
            texts = {MakeKnownText("known", plaintext, 0, {0, ciphertext})};
        }
        const KeySearchResult result = SearchKeys(texts, Around(c.key.seed, 1 << 15));
        EXPECT_EQ(result.seedsChecked, 1u);
        ASSERT_EQ(result.candidates.size(), 1u);
        const CandidateKey& found = result.candidates[0];
        EXPECT_EQ(found.seed, c.key.seed);
        EXPECT_TRUE(TurnsIntoKnownText(found, texts[found.knownText]));
        for (std::size_t i = 0; i < ScheduleLength; ++i) {
            if (found.schedule[i] != UnknownDigit) {
                EXPECT_EQ(found.schedule[i], c.key.RoundSchedule[i]) << "class " << i;
            }
        }
    }
}

// The same keys on either seed loop and any number of threads.
TEST(SearchKeys, SameResultOnEveryPathAndThreadCount) {
    const CipherKey key{50000u, {9, 8, 7, 0, 0, 1, 2}};
    const std::string plaintext = RandomText(72, 10);
    const std::vector<KnownText> texts = {
        MakeKnownText("k", plaintext, 0, {0, Encrypt(key, plaintext)})};
    for (BulkPath path : {BulkPath::Portable, BulkPath::Fast}) {
        for (unsigned threads : {1u, 3u, 0u}) {
            SCOPED_TRACE((path == BulkPath::Fast ? "fast, " : "portable, ") +
                         std::to_string(threads) + " threads");
            KeySearchOptions options = Around(key.seed, 3000);
            options.path = path;
            options.threads = threads;
            const KeySearchResult result = SearchKeys(texts, options);
            ASSERT_EQ(result.candidates.size(), 1u);
            EXPECT_EQ(result.candidates[0].Key().seed, key.seed);
            EXPECT_EQ(result.candidates[0].Key().RoundSchedule, key.RoundSchedule);
            EXPECT_EQ(result.seedsSearched, 6001u);
            EXPECT_EQ(result.searchedUpTo, result.seeds.last + 1);
            if (path == BulkPath::Fast && !FastSeedPathSupported()) {
                EXPECT_EQ(result.path, BulkPath::Portable);
            } else {
                EXPECT_EQ(result.path, path);
            }
        }
    }
}

// A cancel stops the search early and says how far it got; progress comes on the way.
TEST(SearchKeys, StopsWhenCancelledAndReportsProgress) {
    const std::string plaintext = RandomText(16, 11);
    const std::vector<std::uint8_t> ciphertext = Encrypt(CipherKey{}, plaintext);
    const std::vector<KnownText> texts = {MakeKnownText("k", plaintext, 0, {0, ciphertext})};
    std::atomic<bool> cancel{false};
    std::vector<KeySearchProgress> reports;
    KeySearchOptions options;
    options.seeds = {0, 0xFFFFFFFFu};
    options.cancel = &cancel;
    options.progress = [&](const KeySearchProgress& p) {
        reports.push_back(p);
        // Once a run is done, the first (seeds 0 on) has been taken and will be finished.
        if (p.seedsSearched > 0) {
            cancel = true;
        }
    };
    const KeySearchResult result = SearchKeys(texts, options);
    EXPECT_TRUE(result.cancelled);
    EXPECT_LT(result.seedsSearched, result.seeds.Size());
    EXPECT_LE(result.searchedUpTo, result.seedsSearched);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().seedsSearched, result.seedsSearched);
    EXPECT_EQ(reports.back().seedsTotal, std::uint64_t{1} << 32);
    EXPECT_GT(result.SeedsPerSecond(), 0);
    // The built-in seed 0 lies in the part searched first.
    ASSERT_FALSE(result.candidates.empty());
    EXPECT_EQ(result.candidates[0].seed, 0u);
}

// A candidate's key is complete only when every digit is known.
TEST(CandidateKey, KeyNeedsEveryDigit) {
    CandidateKey key;
    key.seed = 5;
    key.schedule = {1, 2, 3, 4, 5, 6, UnknownDigit};
    EXPECT_FALSE(key.Complete());
    EXPECT_THROW(key.Key(), std::logic_error);
    EXPECT_EQ(ScheduleText(key.schedule), "123456?");
    key.schedule[6] = 0;
    EXPECT_TRUE(key.Complete());
    EXPECT_EQ(key.Key().RoundSchedule, (std::array<int, 7>{1, 2, 3, 4, 5, 6, 0}));
}

}  // namespace
}  // namespace jiami
