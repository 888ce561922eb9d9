// SPDX-License-Identifier: MIT
// jiami-cli sbox, compare and patterns --mode run as a child: each one's JSON is the model of
// analysis/ that the lab shows, computed here with the same key; refusals exit with status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/block_bits.h"
#include "analysis/block_comparison.h"
#include "analysis/cipher_modes.h"
#include "analysis/mirrored_trace.h"
#include "analysis/unit_inspector.h"
#include "cipher/cipher.h"
#include "cli_runner.h"
#include "json_value.h"

namespace jiami::test {
namespace {

using InspectCliTest = CliTest;

// Runs jiami-cli as a child process and holds its output against the same computation done in this
// process through the analysis functions. Each comparing test first writes into its folder
// whatever files the command names, then parses the JSON of the run and checks it field by field
// against the model's result. Runs without --json are checked for a telling line or phrase only.
// The last test turns to command lines that must be refused, where standard output has to stay
// empty. An expected value is right only while the key, indices and options given to the model
// match the arguments given to the child.
const CipherKey OtherKey{2718281828u, {0, 9, 1, 8, 2, 7, 3}};
// The same key as OtherKey, written as a settings file: the digits 0918273 are its schedule {0, 9,
// 1, 8, 2, 7, 3}. Change the two together, or the child and the model compute with different keys.
constexpr const char* OtherSettings = "[cipher]\nseed=2718281828\nroundSchedule=0918273\n";

// The size is asserted first because indexing a Json array past its end throws. A failed ASSERT
// leaves only this helper, so the calling test goes on to its next check.
template <std::size_t N>
void ExpectNumbers(const Json& json, const std::array<int, N>& expected) {
    ASSERT_EQ(json.array.size(), N);
    for (std::size_t i = 0; i < N; ++i) {
        ASSERT_EQ(json[i].number, expected[i]) << i;
    }
}

// The JSON object of distances has decimal strings as its keys, hence the to_string. Equal sizes
// rule out extra distances. A distance absent from the JSON reads as the number 0, so it fails
// against any nonzero count.
void ExpectPatterns(const Json& json, const BlockPatterns& expected) {
    EXPECT_EQ(json["blocks"].number, static_cast<double>(expected.blocks));
    EXPECT_EQ(json["trailingBytes"].number, static_cast<double>(expected.trailingBytes));
    EXPECT_EQ(json["distinctBlocks"].number, static_cast<double>(expected.distinctBlocks));
    EXPECT_EQ(json["repeatedBlocks"].number, static_cast<double>(expected.repeatedBlocks));
    ASSERT_EQ(json["distances"].object.size(), expected.distances.size());
    for (const auto& [distance, count] : expected.distances) {
        EXPECT_EQ(json["distances"][std::to_string(distance)].number, static_cast<double>(count));
    }
}

// The JSON run takes its key from key.conf and the text run names no settings, so each is compared
// with a listing of its own key.
TEST_F(InspectCliTest, SboxListsTheSettingsKeysTablesWithoutTheKey) {
    WriteFile(Path("key.conf"), OtherSettings);
    const KeyTableListing listing = ReadKeyTableListing(*BuildKeyTables(OtherKey));
    const CliRun run = Run({"sbox", "--json", "-s", "key.conf"});
    const Json json = ParsedJson(run);
    ExpectNumbers(json["sbox"], listing.sbox);
    ExpectNumbers(json["inverseSbox"], listing.inverseSbox);
    ExpectNumbers(json["permutation"], listing.permutation);
    ExpectNumbers(json["inversePermutation"], listing.inversePermutation);
    ASSERT_EQ(json["sboxFixedPoints"].array.size(), listing.sboxFixedPoints.size());
    for (std::size_t k = 0; k < listing.sboxFixedPoints.size(); ++k) {
        EXPECT_EQ(json["sboxFixedPoints"][k].number, listing.sboxFixedPoints[k]);
    }

    // The text's table row 0_ of the built-in key: S[0x00..0x0f] in hex, fixed points starred.
    const KeyTableListing builtIn = ReadKeyTableListing(*BuildKeyTables());
    std::string row = "  0_";
    // Each entry is a space, two hex digits and a mark. An image of 5 at v = 5 gives " 05*", while
    // 0x2a there gives " 2a ". The two digit lookups need an image from 0 to 255.
    for (std::size_t v = 0; v < 16; ++v) {
        const int image = builtIn.sbox[v];
        // Piece by piece: GCC 12 at -O3 takes a chain of + here for an overlapping copy.
        row += ' ';
        row += "0123456789abcdef"[image >> 4];
        row += "0123456789abcdef"[image & 15];
        row += image == static_cast<int>(v) ? '*' : ' ';
    }
    // An entry that is no fixed point ends in a space, so the built row may end in one that the
    // printed line does not have. The loop stops at the last digit or star at the latest.
    while (row.back() == ' ') {
        row.pop_back();
    }
    const CliRun text = Run({"sbox"});
    EXPECT_EQ(text.status, 0) << text.err;
    // The newlines on both sides make this match a whole line, so extra text after the last entry
    // fails too.
    EXPECT_NE(text.out.find("\n" + row + "\n"), std::string::npos) << text.out;
    // Neither the seed nor the schedule, spelled as in the settings file, may turn up in what is
    // printed.
    for (const CliRun* r : {&run, &text}) {
        EXPECT_EQ(r->out.find("2718281828"), std::string::npos);
        EXPECT_EQ(r->out.find("0918273"), std::string::npos);
    }
}

TEST_F(InspectCliTest, CompareJsonIsTheComparisonOfTheTwoKeysAndIndices) {
    WriteFile(Path("other.conf"), OtherSettings);
    const auto builtIn = BuildKeyTables();
    const auto other = BuildKeyTables(OtherKey);
    const Block a = *ParseBlockHex("0001020304050607");
    // The last byte is 0x17 where the other block has 0x07. Their XOR is 0x10, a single bit.
    const Block b = *ParseBlockHex("0001020304050617");
    struct Case {
        std::vector<std::string> args;
        BlockComparison expected;
    };
    // An option left out of the arguments must equal what the model is given: no index means 0, no
    // second block means the first one again, and no second settings file means the same key.
    const std::vector<Case> cases = {
        // Two blocks one bit apart, same key and index: the differential view.
        {{"compare", "--json", "0001020304050607", "0001020304050617"},
         CompareBlocks(*builtIn, a, 0, *builtIn, b, 0, TraceDirection::Encrypt)},
        // One block at two indices of different round counts (4 and 10 substitutions).
        {{"compare", "--json", "-i", "0", "--index2", "5", "0001020304050607"},
         CompareBlocks(*builtIn, a, 0, *builtIn, a, 5, TraceDirection::Encrypt)},
        // One block under two keys, decrypting; --index counts for both.
        {{"compare", "--json", "-d", "-i", "3", "--settings2", "other.conf", "0001020304050607"},
         CompareBlocks(*builtIn, a, 3, *other, a, 3, TraceDirection::Decrypt)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandLine(c.args));
        const Json json = ParsedJson(Run(c.args));
        const BlockComparison& e = c.expected;
        EXPECT_EQ(json["direction"].string,
                  e.direction == TraceDirection::Encrypt ? "encrypt" : "decrypt");
        EXPECT_EQ(json["roundsA"].number, e.a.rounds);
        EXPECT_EQ(json["roundsB"].number, e.b.rounds);
        // Fatal, because the loop below indexes the JSON array by the model's step count.
        ASSERT_EQ(json["steps"].array.size(), e.steps.size());
        for (std::size_t s = 0; s < e.steps.size(); ++s) {
            SCOPED_TRACE(s);
            const Json& step = json["steps"][s];
            EXPECT_EQ(step["layer"].string, TraceLayerName(e.steps[s].layer));
            EXPECT_EQ(step["round"].number, e.steps[s].round);
            EXPECT_EQ(step["a"].string, BlockHex(e.steps[s].a));
            EXPECT_EQ(step["b"].string, BlockHex(e.steps[s].b));
            // The difference is turned back into a block so that it is compared as hex text, like
            // a and b.
            EXPECT_EQ(step["xor"].string, BlockHex(WordBlock(e.steps[s].difference)));
            EXPECT_EQ(step["differingBits"].number, e.steps[s].differingBits);
        }
    }
    // The text run repeats the first case without --json, so the bit count it reports is that of
    // the case's last step.
    const BlockComparison& first = cases[0].expected;
    const CliRun text = Run({"compare", "0001020304050607", "0001020304050617"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("differ in " + std::to_string(first.steps.back().differingBits) +
                            " of 64 bits"),
              std::string::npos)
        << text.out;
}

// The file is larger than one piece of reading, so the chained mode must carry its last
// ciphertext block from one piece into the next.
TEST_F(InspectCliTest, PatternsInEachModeAreTheModelsFromAFileAndFromStandardInput) {
    std::string bytes;
    // One pass adds 34 bytes of UTF-8 text and 64 spaces, 98 in all. As 98 leaves 2 over 8, the
    // text starts two bytes further into a block each time and lines up again after four passes,
    // or 49 blocks. Each run of spaces still covers at least seven whole blocks, so there are
    // repeats to find.
    while (bytes.size() < (std::size_t{3} << 19)) {
        bytes += "春眠不觉晓, 处处闻啼鸟. ";  // not a whole number of blocks: the blocks shift
        bytes += std::string(64, ' ');
    }
    // The loop stops after 16050 passes at 1572900 bytes, 4 more than a multiple of 8. These three
    // make 7 trailing bytes, so trailingBytes is checked with a value other than zero.
    bytes += "abc";
    WriteFile(Path("plain"), bytes);
    const auto key = BuildKeyTables();
    struct Case {
        std::vector<std::string> args;
        CipherMode mode;
        int rounds;
    };
    // The last member is what the model gets: 4 is the count that fixed mode uses without
    // --rounds, and 0 stands in the modes that take no count.
    const std::vector<Case> cases = {
        {{"patterns", "--json", "--mode", "position"}, CipherMode::Position, 0},
        {{"patterns", "--json", "-m", "fixed"}, CipherMode::Fixed, 4},
        {{"patterns", "--json", "--mode=fixed", "--rounds", "2"}, CipherMode::Fixed, 2},
        {{"patterns", "--json", "--mode", "chained"}, CipherMode::Chained, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandLine(c.args));
        // The model encrypts the whole text in one call, so it has no boundaries between pieces at
        // which to go wrong.
        const ModePatterns expected =
            FindModePatterns(bytes, EncryptInMode(key, bytes, c.mode, c.rounds), c.mode, c.rounds);
        std::vector<std::string> fromFile = c.args;
        fromFile.push_back("plain");
        std::vector<std::string> piped = c.args;
        piped.push_back("-");
        // The same bytes reach the child as a named file and then, with the operand -, as standard
        // input. Both must give the same patterns.
        for (const CliRun& run : {Run(fromFile), Run(CliCall{piped, {}, Path("plain")})}) {
            const Json json = ParsedJson(run);
            EXPECT_EQ(json["mode"].string, CipherModeName(c.mode));
            if (c.mode == CipherMode::Fixed) {
                EXPECT_EQ(json["rounds"].number, c.rounds);
            } else {
                EXPECT_EQ(json["rounds"].kind, Json::Kind::Null);
            }
            ExpectPatterns(json["plaintext"], expected.plaintext);
            ExpectPatterns(json["ciphertext"], expected.ciphertext);
        }
    }
    const CliRun text = Run({"patterns", "--mode", "chained", "plain"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("comparison only"), std::string::npos) << text.out;
}

TEST_F(InspectCliTest, MirrorJsonIsTheMirroredTrace) {
    WriteFile(Path("key.conf"), OtherSettings);
    const auto key = BuildKeyTables(OtherKey);
    struct Case {
        std::vector<std::string> args;
        Block block;
        std::uint64_t index;
    };
    // The first case names neither block nor index and so fixes the defaults: eight x at index 0.
    // The third shows short text padded with spaces to 8 bytes.
    const std::vector<Case> cases = {
        {{"mirror", "--json", "-s", "key.conf"}, {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}, 0},
        {{"mirror", "--json", "-s", "key.conf", "-i", "8", "00ff00ff12345678"},
         *ParseBlockHex("00ff00ff12345678"),
         8},
        {{"mirror", "--json", "-s", "key.conf", "--text", "ab", "--index=3"},
         {'a', 'b', ' ', ' ', ' ', ' ', ' ', ' '},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandLine(c.args));
        const MirroredTrace expected = MirrorTrace(*key, c.block, c.index);
        const Json json = ParsedJson(Run(c.args));
        EXPECT_EQ(json["index"].number, static_cast<double>(c.index));
        EXPECT_EQ(json["rounds"].number, key->RoundCount(c.index));
        // Both directions have the same number of states, so one index k serves both arrays below.
        const auto states = static_cast<std::size_t>(expected.States());
        ASSERT_EQ(json["encryption"].array.size(), states);
        ASSERT_EQ(json["decryption"].array.size(), states);
        for (std::size_t k = 0; k < states; ++k) {
            SCOPED_TRACE(k);
            const Json& e = json["encryption"][k];
            const Json& d = json["decryption"][k];
            EXPECT_EQ(e["block"].string, BlockHex(expected.encryption.steps[k].block));
            EXPECT_EQ(e["layer"].string, TraceLayerName(expected.encryption.steps[k].layer));
            EXPECT_EQ(d["block"].string, BlockHex(expected.decryption.steps[k].block));
            EXPECT_EQ(d["layer"].string, TraceLayerName(expected.decryption.steps[k].layer));
            const int state = static_cast<int>(k);
            EXPECT_EQ(d["equalsEncryptionState"].number, expected.MirrorState(state));
            // Follows the pairing inside the child's own JSON: the encryption state that a
            // decryption state is said to equal must hold the same block.
            EXPECT_EQ(
                json["encryption"][static_cast<std::size_t>(expected.MirrorState(state))]["block"]
                    .string,
                d["block"].string);
            EXPECT_TRUE(d["equal"].boolean);
            // State 0 is where decryption starts. No step led to it, so there is none of
            // encryption's to undo.
            if (k == 0) {
                EXPECT_EQ(d["undoesEncryptionStep"].kind, Json::Kind::Null);
            } else {
                EXPECT_EQ(d["undoesEncryptionStep"].number, expected.UndoneStep(state));
            }
        }
    }
}

TEST_F(InspectCliTest, BadCommandLinesExitWithStatus2) {
    WriteFile(Path("f"), "12345678");
    struct Refusal {
        std::vector<std::string> args;
        std::string named;
    };
    const std::vector<Refusal> refusals = {
        {{"sbox", "x"}, "extra operand 'x'"},
        {{"sbox", "--index", "1"}, "--index cannot be used with sbox"},
        {{"compare"}, "missing operand BLOCK"},
        {{"compare", "0001"}, "BLOCK must be 16 hex digits"},
        {{"compare", "0001020304050607", "zz01020304050607"}, "BLOCK2 must be 16 hex digits"},
        {{"compare", "--index2", "x", "0001020304050607"}, "'x'"},
        {{"compare", "--settings2=", "0001020304050607"}, "--settings2 needs a file name"},
        {{"compare", "a", "b", "c"}, "extra operand 'c'"},
        {{"patterns", "--mode", "ecb", "f"}, "needs position, fixed or chained, not 'ecb'"},
        {{"patterns", "--rounds", "3", "f"}, "--rounds needs --mode fixed"},
        {{"patterns", "--mode", "chained", "-r", "3", "f"}, "--rounds needs --mode fixed"},
        {{"patterns", "--mode", "fixed", "-r", "11", "f"}, "'11'"},
        {{"mirror", "--decrypt"}, "--decrypt cannot be used with mirror"},
        {{"mirror", "0001"}, "BLOCK must be 16 hex digits"},
        {{"mirror", "--text", "abcdefghi"}, "a block holds 8"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(CommandLine(r.args));
        const CliRun run = Run(r.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(r.named), std::string::npos) << run.err;
    }
    const CliRun missing = Run({"compare", "--settings2", "none.conf", "0001020304050607"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("none.conf"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace jiami::test
