// SPDX-License-Identifier: MIT
// jiami-cli trace, avalanche, key and patterns run as a child: refusals with status 2, bad data
// with status 1, each command's --help, the key taken from the settings and never shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cli_runner.h"
#include "json_value.h"

namespace jiami::test {
namespace {

using AnalysisCliTest = CliTest;

// Each row pairs a command line with words the error must contain, so a refusal has to name what
// was wrong and not merely fail. The loop runs the child once per row and wants status 2, nothing
// on standard output, and a message that also points to --help.
TEST_F(AnalysisCliTest, BadCommandLinesExitWithStatus2) {
    struct Refusal {
        std::vector<std::string> args;
        std::string named;
    };
    // Several rows sit just past an edge: 18446744073709551616 is 2 to the 64th, one more than a
    // 64-bit index can hold, \xF0\x9F\x98\x80 is the UTF-8 form of U+1F600, and "abcdefghi" is
    // nine bytes for a block of eight.
    const std::vector<Refusal> refusals = {
        {{"trace", "0001"}, "BLOCK must be 16 hex digits"},
        {{"trace", "000102030405060g"}, "'000102030405060g'"},
        {{"trace", "--text", "ab", "0001020304050607"}, "not both"},
        {{"trace", "--text", "abcdefghi"}, "a block holds 8"},
        {{"trace", "--text", "\xF0\x9F\x98\x80"}, "U+1F600"},
        {{"trace", "--index", "-1"}, "'-1'"},
        {{"trace", "-i", "x"}, "'x'"},
        {{"trace", "-i", "18446744073709551616"}, "'18446744073709551616'"},
        {{"trace", "a", "b"}, "extra operand 'b'"},
        {{"trace", "--pad"}, "--pad cannot be used with trace"},
        {{"avalanche", "--samples", "0"}, "'0'"},
        {{"avalanche", "-n", "10000000001"}, "'10000000001'"},
        {{"avalanche", "--rounds", "11"}, "'11'"},
        {{"avalanche", "-r", "0"}, "'0'"},
        {{"avalanche", "--decrypt"}, "--decrypt cannot be used with avalanche"},
        {{"avalanche", "x"}, "extra operand 'x'"},
        {{"key", "x"}, "extra operand 'x'"},
        {{"key", "--json=yes"}, "--json takes no value"},
        {{"patterns"}, "missing operand FILE"},
        {{"patterns", "--index", "3", "f"}, "--index cannot be used with patterns"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(CommandLine(r.args));
        const CliRun run = Run(r.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(r.named), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    }
}

// Five schedule digits stand where the key holds seven, so each command that reads bad.conf must
// stop and name roundSchedule. The child finds the files by their bare names in the test folder.
TEST_F(AnalysisCliTest, BadDataExitsWithStatus1) {
    WriteFile(Path("bad.conf"), "[cipher]\nroundSchedule=31415\n");
    struct Failure {
        std::vector<std::string> args;
        std::string named;
    };
    // The first two rows fail on the operand: a name that was not created, and a directory. In the
    // last row bad.conf is a readable operand as well, so the error has to come from reading it as
    // settings.
    const std::vector<Failure> failures = {
        {{"patterns", "missing"}, "missing: File not found"},
        {{"patterns", "."}, "."},
        {{"key", "--settings", "bad.conf"}, "roundSchedule"},
        {{"trace", "-s", "bad.conf"}, "roundSchedule"},
        {{"avalanche", "-n", "10", "-s", "bad.conf"}, "roundSchedule"},
        {{"patterns", "-s", "bad.conf", "bad.conf"}, "roundSchedule"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(CommandLine(f.args));
        const CliRun run = Run(f.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("jiami-cli: ")) << run.err;
        EXPECT_NE(run.err.find(f.named), std::string::npos) << run.err;
    }
}

TEST_F(AnalysisCliTest, EachCommandHasItsOwnHelp) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"trace", "Usage: jiami-cli trace [-d] [-i I] [--text TEXT] [--json] [-s FILE] [BLOCK]"},
        {"avalanche", "Usage: jiami-cli avalanche [-n N] [-r R] [-t N] [--json] [-s FILE]"},
        {"key", "Usage: jiami-cli key [--json] [-s FILE]"},
        {"patterns", "Usage: jiami-cli patterns [-m MODE] [-r R] [-t N] [--json] [-s FILE] FILE"},
        // Longer than 80 columns: broken between its words, under the first option; one
        // synopsis for each form of its operands.
        {"crack",
         "Usage: jiami-cli crack [-o BLOCK] [--seeds FROM-TO] [--positions FROM-TO]\n"
         "                       [--part K/N] [--write-settings FILE] [--json] [-q] [-t N]\n"
         "                       [--at BYTE] --demo CIPHER\n"
         "  or:  jiami-cli crack [-o BLOCK] [--seeds FROM-TO] [--positions FROM-TO]\n"
         "                       [--part K/N] [--write-settings FILE] [--json] [-q] [-t N]\n"
         "                       [--at BYTE] KNOWN CIPHER"},
    };
    for (const auto& [command, usage] : rows) {
        SCOPED_TRACE(command);
        const CliRun run = Run({command, "--help"});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.starts_with(usage + "\n")) << run.out;
        EXPECT_NE(run.out.find("--json"), std::string::npos);
        EXPECT_EQ(run.out.find("-p, --pad"), std::string::npos);
    }
}

// The key comes from the settings, and what is shown is computed with it, but the seed and
// the schedule are not shown.
TEST_F(AnalysisCliTest, TraceRunsTheSettingsKeyAndDecryptRetracesIt) {
    WriteFile(Path("key.conf"), "[cipher]\nseed=2718281828\nroundSchedule=0918273\n");
    // The same key as in key.conf, built in this process: the digits 0918273 become the array's
    // seven entries in order. The expected ciphertext thus comes from EncryptBlock and not from
    // the trace under test.
    const auto key = BuildKeyTables(CipherKey{2718281828u, {0, 9, 1, 8, 2, 7, 3}});
    const Block plain{0, 1, 2, 3, 4, 5, 6, 7};
    Block cipher;
    EncryptBlock(*key, plain.data(), cipher.data(), 8);
    // High half of each byte first, in lower case, to match how the trace writes a block.
    const std::string cipherHex = [&] {
        std::string hex;
        for (std::uint8_t b : cipher) {
            hex += "0123456789abcdef"[b >> 4];
            hex += "0123456789abcdef"[b & 15];
        }
        return hex;
    }();

    const CliRun forward =
        Run({"trace", "-s", "key.conf", "-i", "8", "--json", "0001020304050607"});
    const Json f = ParsedJson(forward);
    EXPECT_EQ(f["direction"].string, "encrypt");
    EXPECT_EQ(f["rounds"].number, 10);  // 8 mod 7 = 1: schedule digit 9
    // Ten substitutions with nine permutations between them, plus the input state, make 20. The
    // assertion stops the test before back() could be used on an empty array.
    ASSERT_EQ(f["steps"].array.size(), 20u);
    EXPECT_EQ(f["steps"].array.back()["block"].string, cipherHex);

    // The ciphertext goes back in with the long spellings of the options and with the operand
    // before --json. The last state must be the first run's plaintext.
    const CliRun backward =
        Run({"trace", "--decrypt", "--settings=key.conf", "--index=8", cipherHex, "--json"});
    const Json b = ParsedJson(backward);
    EXPECT_EQ(b["direction"].string, "decrypt");
    EXPECT_EQ(b["steps"].array.back()["block"].string, "0001020304050607");

    const CliRun text = Run({"trace", "-s", "key.conf", "-i", "8", "0001020304050607"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("index 8: schedule digit 9, 10 substitutions"), std::string::npos);
    // Checked for the JSON of both directions and for the text form. Standard error must be empty
    // as well, so nothing of the key can appear there.
    for (const CliRun* run : {&forward, &backward, &text}) {
        EXPECT_EQ(run->out.find("2718281828"), std::string::npos);
        EXPECT_EQ(run->out.find("0918273"), std::string::npos);
        EXPECT_EQ(run->err, "");
    }
}

TEST_F(AnalysisCliTest, KeyAndAvalancheOfTheBuiltInKey) {
    // No settings file is given, so the built-in key is used.
    const Json key = ParsedJson(Run({"key", "--json"}));
    EXPECT_EQ(key["sboxFixedPoints"].array.size(), 57u);
    EXPECT_EQ(key["roundsByIndexMod7"].array.size(), 7u);

    // -r picks the round count for the sac matrix only; byRounds still covers 1 to 10.
    const Json avalanche = ParsedJson(Run({"avalanche", "--json", "-n", "2000", "-r", "1"}));
    EXPECT_EQ(avalanche["samples"].number, 2000);
    ASSERT_EQ(avalanche["byRounds"].array.size(), 10u);
    EXPECT_EQ(avalanche["sac"]["rounds"].number, 1);
    // One round changes one column: a flipped bit i reaches only the bits j of its column.
    const Json& matrix = avalanche["sac"]["matrix"];
    ASSERT_EQ(matrix.array.size(), 64u);
    // Bit i of the block is bit i % 8 of byte i / 8, so i % 8 is its column. Flipping bit 10 (byte
    // 1, column 2) may change only bits 2, 10, 18 and so on up to 58. The other entries must be
    // exactly 0, whatever blocks were drawn.
    for (std::size_t i = 0; i < 64; ++i) {
        for (std::size_t j = 0; j < 64; ++j) {
            if (i % 8 != j % 8) {
                ASSERT_EQ(matrix[i][j].number, 0) << i << "," << j;
            }
        }
    }
    const CliRun text = Run({"avalanche", "-n", "2000"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("rounds  mean bits changed"), std::string::npos);
}

TEST_F(AnalysisCliTest, PatternsOfACiphertextFromAFileAndFromStandardInput) {
    // 21 whole blocks are three full turns of the seven-entry schedule, and need no padding.
    WriteFile(Path("plain"), std::string(8 * 21, 'x'));
    ASSERT_EQ(Run({"encrypt", "plain", "cipher"}).status, 0);
    const Json fromFile = ParsedJson(Run({"patterns", "--json", "cipher"}));
    EXPECT_EQ(fromFile["blocks"].number, 21);
    // Equal plaintext blocks get equal ciphertext where the round counts are equal: 7 apart,
    // and between indices 1 and 3 (mod 7), which share the schedule digit 1.
    EXPECT_EQ(fromFile["repeatedBlocks"].number, 15);
    EXPECT_EQ(fromFile["distances"].object.size(), 3u);
    // A distance runs back to the nearest earlier equal block. Remainders 0, 2, 4, 5 and 6 have
    // round counts of their own, and each repeats twice at distance 7: 5 * 2 = 10. With the 3 and
    // 2 below that gives the 15 repeats, which is 21 blocks less 6 distinct ones.
    EXPECT_EQ(fromFile["distances"]["7"].number, 10);
    EXPECT_EQ(fromFile["distances"]["2"].number, 3);  // blocks 3, 10, 17
    EXPECT_EQ(fromFile["distances"]["5"].number, 2);  // blocks 8 and 15

    // The operand "-" makes patterns read standard input, which is fed here from the cipher file.
    const CliRun piped = Run(CliCall{{"patterns", "-"}, {}, Path("cipher")});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.out.find("21 whole blocks"), std::string::npos) << piped.out;
}

}  // namespace
}  // namespace jiami::test
