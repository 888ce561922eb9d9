// SPDX-License-Identifier: MIT
// What trace, avalanche, key and patterns write: JSON that parses and holds what was computed,
// text that names what the learner asked about, and never the key itself.
#include "cli/analysis_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/block_bits.h"
#include "commands/gbk.h"
#include "json_value.h"

namespace jiami::test {
namespace {

// Checks in this process, without running the program, that the text and JSON output agree with
// the results they are rendered from. Most tests build key tables, compute a trace, statistics or
// key facts, render that result and compare the output with the same structure, so a wrong number
// points at the rendering. JSON goes through ParsedJson first, which records a failure and returns
// a default value when parsing fails, so callers can go on without touching an empty optional. The
// last two tests put all the renderers under common rules: no key in the output and no line over
// 80 columns.
Json ParsedJson(const std::string& text) {
    EXPECT_TRUE(text.ends_with("}\n")) << "one object and a line break";
    std::optional<Json> value = JsonReader::Parse(text);
    EXPECT_TRUE(value) << "not JSON:\n" << text;
    // EXPECT does not stop the function, so value is tested again before it is dereferenced.
    EXPECT_TRUE(value && value->kind == Json::Kind::Object);
    return value.value_or(Json{});
}

TEST(TraceInput, TakesSixteenHexDigitsOrUpToEightBytesOfGbkText) {
    struct Row {
        std::optional<std::string> block;
        std::optional<std::string> text;
        std::string expected;  // hex, or empty for a refusal
    };
    const std::vector<Row> rows = {
        {std::nullopt, std::nullopt, "7878787878787878"},  // the start-up sample
        {"0001020304050607", std::nullopt, "0001020304050607"},
        {"FFFEFDFCFBFAF9F8", std::nullopt, "fffefdfcfbfaf9f8"},
        {"000102030405060", std::nullopt, ""},
        {"00010203040506zz", std::nullopt, ""},
        {std::nullopt, "", "2020202020202020"},
        {std::nullopt, "ab", "6162202020202020"},
        {std::nullopt, "加密", "bcd3c3dc20202020"},
        {std::nullopt, "加密过程", "bcd3c3dcb9fdb3cc"},
        {std::nullopt, "加密过程x", ""},  // 9 bytes
        {"0001020304050607", "ab", ""},   // both
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.block.value_or("-") + " / " + row.text.value_or("-"));
        const std::optional<std::string> gbk =
            row.text ? std::optional<std::string>(Utf8ToGbk(*row.text)) : std::nullopt;
        if (row.expected.empty()) {
            EXPECT_THROW(TraceInput(row.block, gbk), UsageError);
        } else {
            EXPECT_EQ(BlockHex(TraceInput(row.block, gbk)), row.expected);
        }
    }
}

TEST(RenderTrace, JsonHoldsEveryStateAndEachColumnsFiring) {
    const auto key = BuildKeyTables();
    const Block in = *ParseBlockHex("0001020304050607");
    // Both directions must render in the same form: input first, then substitutions and
    // permutations in turn, beginning and ending with a substitution.
    for (TraceDirection direction : {TraceDirection::Encrypt, TraceDirection::Decrypt}) {
        const BlockTrace trace = TraceBlock(*key, in, 5, direction);
        const Json json = ParsedJson(RenderTrace(trace, OutputFormat::Json));
        EXPECT_EQ(json["direction"].string,
                  direction == TraceDirection::Encrypt ? "encrypt" : "decrypt");
        EXPECT_EQ(json["index"].number, 5);
        // Index 5 uses the built-in schedule's digit 9, and a digit d means d + 1 rounds. Ten
        // rounds give 1 input + 10 substitutions + 9 permutations = 20 steps.
        EXPECT_EQ(json["rounds"].number, 10);
        const std::vector<Json>& steps = json["steps"].array;
        ASSERT_EQ(steps.size(), 20u);
        for (std::size_t s = 0; s < steps.size(); ++s) {
            const Json& step = steps[s];
            EXPECT_EQ(step["block"].string, BlockHex(trace.steps[s].block)) << s;
            EXPECT_EQ(step["round"].number, trace.steps[s].round) << s;
            // Step 0 is the input, odd steps are substitutions and even ones permutations: step 19
            // is the tenth substitution, after which no permutation follows.
            const std::string layer = s == 0 ? "input" : s % 2 == 1 ? "substitute" : "permute";
            EXPECT_EQ(step["layer"].string, layer) << s;
            // The columns key must be absent from the other layers, not just empty.
            EXPECT_EQ(step.Has("columns"), layer == "substitute") << s;
            if (layer == "substitute") {
                ASSERT_EQ(step["columns"].array.size(), 8u);
                for (std::size_t c = 0; c < 8; ++c) {
                    const Json& column = step["columns"][c];
                    const ColumnTrace& expected = trace.steps[s].columns[c];
                    EXPECT_EQ(column["in"].number, expected.in);
                    EXPECT_EQ(column["fired"].number, expected.firedUnit);
                    EXPECT_EQ(column["otherMax"].number, expected.otherMaxSum);
                    EXPECT_EQ(column["out"].number, expected.out);
                }
            }
        }
    }
}

TEST(RenderTrace, TextNamesTheRoundCountAndWhyAndShowsEveryState) {
    const auto key = BuildKeyTables();
    const BlockTrace trace =
        TraceBlock(*key, *ParseBlockHex("0001020304050607"), 5, TraceDirection::Encrypt);
    const std::string text = RenderTrace(trace, OutputFormat::Text);
    EXPECT_NE(text.find("index 5: schedule digit 9, 10 substitutions"), std::string::npos);
    for (std::size_t s = 0; s < trace.steps.size(); ++s) {
        // States are numbered from 0, the input, so the numbers agree with the JSON array's
        // positions.
        EXPECT_NE(text.find(std::to_string(s) + ". "), std::string::npos) << s;
        EXPECT_NE(text.find(BlockHex(trace.steps[s].block)), std::string::npos) << s;
    }
    // The input's matrix: byte 1 = 0x01 is row 1 with only bit 0 set.
    EXPECT_NE(text.find("    row 1   1  0  0  0  0  0  0  0   01\n"), std::string::npos);
    EXPECT_NE(text.find("ciphertext " + BlockHex(trace.Result())), std::string::npos);
    // A schedule of zeros gives one round at each index. The line break in the expected text
    // proves the singular, since "1 substitutions" would not match.
    const BlockTrace one = TraceBlock(*BuildKeyTables(CipherKey{0, {0, 0, 0, 0, 0, 0, 0}}), Block{},
                                      3, TraceDirection::Decrypt);
    EXPECT_NE(
        RenderTrace(one, OutputFormat::Text).find("index 3: schedule digit 0, 1 substitution\n"),
        std::string::npos);
}

TEST(RenderAvalanche, JsonHoldsTenRoundCountsHistogramsAndTheMatrix) {
    const auto key = BuildKeyTables();
    // sacRounds sets the round count of the matrix alone, so byRounds must still hold ten entries.
    // The seed is handed to the renderer separately because it is read from the options, not from
    // the statistics.
    AvalancheOptions options;
    options.samples = 5000;
    options.sacRounds = 2;
    const AvalancheStatistics s = MeasureAvalanche(*key, options);
    const Json json = ParsedJson(RenderAvalanche(s, options.seed, OutputFormat::Json));
    EXPECT_EQ(json["samples"].number, 5000);
    ASSERT_EQ(json["byRounds"].array.size(), 10u);
    for (std::size_t r = 0; r < 10; ++r) {
        const Json& round = json["byRounds"][r];
        EXPECT_EQ(round["rounds"].number, static_cast<double>(r + 1));
        // The comparison allows only a few units in the last place, so the JSON must carry nearly
        // all of a double's digits; a value rounded for reading would fail.
        EXPECT_DOUBLE_EQ(round["meanChangedBits"].number, s.byRounds[r].meanChangedBits);
        // One bin for each possible count of changed bits, 0 to 64. Each sample falls into one
        // bin, so the bins must add up to the 5000 samples.
        ASSERT_EQ(round["histogram"].array.size(), 65u);
        double total = 0;
        for (const Json& n : round["histogram"].array) {
            total += n.number;
        }
        EXPECT_EQ(total, 5000);
    }
    EXPECT_EQ(json["sac"]["rounds"].number, 2);
    const Json& matrix = json["sac"]["matrix"];
    ASSERT_EQ(matrix.array.size(), 64u);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(matrix[static_cast<std::size_t>(i)].array.size(), 64u);
        for (int j = 0; j < 64; ++j) {
            // ASSERT ends the test at the first wrong entry instead of reporting up to 4096 of
            // them.
            ASSERT_DOUBLE_EQ(
                matrix[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)].number,
                s.SacProbability(i, j));
        }
    }
    const std::string text = RenderAvalanche(s, options.seed, OutputFormat::Text);
    EXPECT_NE(text.find("5000 random blocks"), std::string::npos);
    EXPECT_NE(text.find("Strict avalanche, 2 rounds"), std::string::npos);
}

TEST(RenderKeyFacts, DefaultKeyInJsonAndText) {
    const KeyFacts facts = ReadKeyFacts(*BuildKeyTables());
    const Json json = ParsedJson(RenderKeyFacts(facts, OutputFormat::Json));
    ASSERT_EQ(json["sboxFixedPoints"].array.size(), 57u);
    EXPECT_EQ(json["sboxFixedPoints"].array.back().number, 255);
    EXPECT_EQ(json["permutationFixedBits"].array.back().number, 63);
    ASSERT_EQ(json["roundsByIndexMod7"].array.size(), 7u);
    const int rounds[7] = {4, 2, 5, 2, 6, 10, 3};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(json["roundsByIndexMod7"][i].number, rounds[i]);
    }
    std::size_t cycled = 0;
    for (const Json& cycle : json["permutationCycles"].array) {
        cycled += cycle.array.size();
    }
    EXPECT_EQ(cycled + json["permutationFixedBits"].array.size(), 64u);
    const std::string text = RenderKeyFacts(facts, OutputFormat::Text);
    EXPECT_NE(text.find("57 of the 256 byte values (in hex) map to themselves:\n  02 0c 0d "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("5: 10"), std::string::npos);
}

// The counts are filled in by hand but agree with each other: 20 distinct + 10 repeated = 30
// blocks, and the distances' counts 3 + 6 + 1 = 10 repeats.
TEST(RenderBlockPatterns, CountsAndDistancesInJsonAndText) {
    BlockPatterns p;
    p.blocks = 30;
    p.trailingBytes = 3;
    p.distinctBlocks = 20;
    p.repeatedBlocks = 10;
    p.distances = {{2, 3}, {7, 6}, {14, 1}};
    const Json json = ParsedJson(RenderBlockPatterns(p, OutputFormat::Json));
    EXPECT_EQ(json["blocks"].number, 30);
    EXPECT_EQ(json["repeatedBlocks"].number, 10);
    EXPECT_EQ(json["distances"].object.size(), 3u);
    EXPECT_EQ(json["distances"]["7"].number, 6);
    EXPECT_EQ(json["distances"]["14"].number, 1);
    const std::string text = RenderBlockPatterns(p, OutputFormat::Text);
    // Distances 7 and 14 are the multiples of 7, so 6 + 1 = 7 of the repeats.
    EXPECT_NE(text.find("7 of the 10 repeats are a multiple of 7"), std::string::npos);
    EXPECT_NE(text.find("3 bytes after them"), std::string::npos);
    EXPECT_TRUE(
        ParsedJson(RenderBlockPatterns(BlockPatterns{}, OutputFormat::Json)).Has("distances"));
}

// What the learner asked about, never the key: neither the seed nor the schedule's digits.
TEST(AnalysisOutput, NeverShowsTheSeedOrTheSchedule) {
    // A key with its own seed and schedule, so the searches below look for this key's values and
    // not for the built-in ones.
    const CipherKey secret{3141592653u, {8, 6, 7, 5, 3, 0, 9}};
    const auto key = BuildKeyTables(secret);
    AvalancheOptions options;
    options.samples = 640;
    std::vector<std::string> outputs;
    for (OutputFormat format : {OutputFormat::Text, OutputFormat::Json}) {
        outputs.push_back(
            RenderTrace(TraceBlock(*key, Block{}, 5, TraceDirection::Encrypt), format));
        outputs.push_back(RenderKeyFacts(ReadKeyFacts(*key), format));
        // options.seed belongs to the random samples and may be shown; it is not the key's seed.
        outputs.push_back(RenderAvalanche(MeasureAvalanche(*key, options), options.seed, format));
    }
    for (const std::string& out : outputs) {
        EXPECT_EQ(out.find("3141592653"), std::string::npos);
        // The schedule is looked for in two spellings, digits run together as in a settings file
        // and separated by commas as in a list.
        EXPECT_EQ(out.find("8675309"), std::string::npos);
        EXPECT_EQ(out.find("8, 6, 7, 5, 3, 0, 9"), std::string::npos);
    }
}

// Text for people fits a terminal of 80 columns: no line wraps in the middle of a matrix.
TEST(AnalysisOutput, TextLinesFitEightyColumns) {
    const auto key = BuildKeyTables();
    AvalancheOptions options;
    options.samples = 640;
    BlockPatterns patterns;
    // Wide but consistent numbers stretch the lines: 999,999,999,999 distinct + 1 repeated =
    // 1,000,000,000,000 blocks. Seven is the most bytes that can follow whole blocks of eight, and
    // the distance is a multiple of 7.
    patterns.blocks = 1'000'000'000'000;
    patterns.trailingBytes = 7;
    patterns.distinctBlocks = 999'999'999'999;
    patterns.repeatedBlocks = 1;
    patterns.distances = {{70'000'000'000, 1}};
    const std::string outputs[] = {
        RenderTrace(TraceBlock(*key, Block{}, 5, TraceDirection::Encrypt), OutputFormat::Text),
        RenderTrace(TraceBlock(*key, Block{}, 5, TraceDirection::Decrypt), OutputFormat::Text),
        RenderKeyFacts(ReadKeyFacts(*key), OutputFormat::Text),
        RenderAvalanche(MeasureAvalanche(*key, options), options.seed, OutputFormat::Text),
        RenderBlockPatterns(patterns, OutputFormat::Text),
    };
    for (const std::string& text : outputs) {
        std::size_t start = 0;
        // Each turn measures one line without its break and then starts just past it. The width is
        // counted in bytes, so a character of several bytes counts more than once.
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
        }
    }
}

}  // namespace
}  // namespace jiami::test
