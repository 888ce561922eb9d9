// SPDX-License-Identifier: MIT
// Every option of every command counts wherever it stands: before the command word, after it,
// between the operands and after them; an option the command does not take is refused in
// each place.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"

namespace jiami::test {
namespace {

// Runs the program as a child with an option's words put at each possible place in a command line
// and expects the same status, output and error text each time. The fixture prepares the inputs
// the tables of cases rely on, and a row's run with the option right after the command word serves
// as the reference for its other places. A second test covers the opposite case, words that look
// like options but must be taken as operands or values.
class ArgumentsTest : public CliTest {
  protected:
    void SetUp() override {
        // The override replaces the base version, so the base has to be called by name, before the
        // files are written.
        CliTest::SetUp();
        // 13 bytes are not a whole number of 8-byte blocks, so --pad makes a difference here; the
        // 16 bytes of in16 are exactly two blocks.
        WriteFile(Path("in13"), "thirteen byte");
        WriteFile(Path("in16"), std::string(16, 'a'));
        WriteFile(Path("other.conf"), "[cipher]\nseed=1\n");
        // Encrypted under the built-in key, so decrypting with other.conf gives different output.
        // If this fails, GoogleTest skips the test body and no row runs without its input.
        ASSERT_EQ(Run({"encrypt", "in16", "cipher"}).status, 0);
        std::filesystem::create_directory(Path("d"));
    }
};

// One option tried on one command. Set seen to false where the option leaves status and standard
// output as they were, as -f, --quiet or --threads 2 do; otherwise the row fails as having changed
// nothing.
struct Placement {
    std::vector<std::string> command;  // the command word and its operands
    std::vector<std::string> option;   // the option's words, kept together
    int status;                        // with the option right after the command word
    bool seen = true;                  // whether the option changes what the command does
};

TEST_F(ArgumentsTest, EveryOptionCountsWhereverItStands) {
    // Status 2 marks an option the command does not take, a value out of range such as -t 0, or a
    // combination it refuses; status 1 marks bad data such as missing.conf. Output goes to "-"
    // where possible, so a change in the result shows in what the child prints. The rows also vary
    // the spelling: apart, joined as in -t0, with an equals sign, or grouped as in -qfp.
    const std::vector<Placement> rows = {
        {{"encrypt", "in13", "-"}, {"-p"}, 0},
        {{"encrypt", "in13", "-"}, {"--pad"}, 0},
        {{"encrypt", "in16", "-"}, {"-s", "other.conf"}, 0},
        {{"encrypt", "in16", "-"}, {"--settings=other.conf"}, 0},
        {{"encrypt", "in16", "-"}, {"-t", "0"}, 2},
        {{"encrypt", "in16", "-"}, {"--threads", "2"}, 0, false},
        {{"encrypt", "in16", "-"}, {"-f"}, 0, false},
        {{"encrypt", "in16", "-"}, {"--quiet"}, 0, false},
        {{"encrypt", "in13", "-"}, {"-qfp"}, 0},
        {{"encrypt", "in16", "-"}, {"--help"}, 0},
        {{"encrypt", "in16", "-"}, {"--json"}, 2},
        {{"encrypt", "in16", "-"}, {"-d"}, 2},
        {{"decrypt", "cipher", "-"}, {"-s", "other.conf"}, 0},
        {{"decrypt", "cipher", "-"}, {"-t0"}, 2},
        {{"decrypt", "cipher", "-"}, {"-q"}, 0, false},
        {{"decrypt", "cipher", "-"}, {"--force"}, 0, false},
        {{"decrypt", "cipher", "-"}, {"-h"}, 0},
        {{"decrypt", "cipher", "-"}, {"-p"}, 2},
        {{"demo", "d"}, {"-s", "missing.conf"}, 1},
        {{"demo", "d"}, {"-t", "2"}, 2},
        {{"trace"}, {"-d"}, 0},
        {{"trace", "0001020304050607"}, {"--decrypt"}, 0},
        {{"trace", "0001020304050607"}, {"-i", "5"}, 0},
        {{"trace"}, {"--text", "ab"}, 0},
        {{"trace"}, {"--json"}, 0},
        {{"trace", "0001020304050607"}, {"-s", "other.conf"}, 0},
        {{"trace"}, {"-q"}, 2},
        {{"avalanche"}, {"-n", "500"}, 0},
        {{"avalanche"}, {"--rounds=2"}, 0},
        {{"avalanche"}, {"--json"}, 0},
        {{"avalanche"}, {"-s", "missing.conf"}, 1},
        {{"key"}, {"--json"}, 0},
        {{"key"}, {"-s", "other.conf"}, 0},
        {{"key"}, {"-i", "1"}, 2},
        {{"patterns", "in16"}, {"--json"}, 0},
        {{"patterns", "in16"}, {"-s", "missing.conf"}, 1},
        {{"patterns", "in16"}, {"--pad"}, 2},
        {{"patterns", "in16"}, {"-m", "fixed"}, 0},
        {{"patterns", "in16"}, {"--mode=chained"}, 0},
        {{"patterns", "in16"}, {"-r", "3"}, 2},  // only with --mode fixed
        {{"patterns", "--mode=fixed", "in16"}, {"-r", "3"}, 0},
        {{"sbox"}, {"--json"}, 0},
        {{"sbox"}, {"-s", "other.conf"}, 0},
        {{"sbox"}, {"-i", "1"}, 2},
        {{"compare", "0001020304050607", "0001020304050606"}, {"-d"}, 0},
        {{"compare", "0001020304050607", "0001020304050606"}, {"-i", "5"}, 0},
        {{"compare", "0001020304050607", "0001020304050606"}, {"--index2=3"}, 0},
        {{"compare", "0001020304050607"}, {"--settings2", "other.conf"}, 0},
        {{"compare", "0001020304050607"}, {"--settings2", "missing.conf"}, 1},
        {{"compare", "0001020304050607"}, {"--json"}, 0},
        {{"compare", "0001020304050607"}, {"-s", "other.conf"}, 0},
        {{"compare", "0001020304050607"}, {"--text", "ab"}, 2},
        {{"mirror", "0001020304050607"}, {"-i", "5"}, 0},
        {{"mirror"}, {"--text", "ab"}, 0},
        {{"mirror"}, {"--json"}, 0},
        {{"mirror"}, {"-s", "other.conf"}, 0},
        {{"mirror"}, {"-d"}, 2},
        {{"mirror"}, {"--index2", "1"}, 2},
        {{"avalanche"}, {"-m", "fixed"}, 2},
        // A search reports its time, so crack's rows are those refused before it begins.
        {{"crack", "--seeds=0-9", "in16", "cipher"}, {"-o", "5"}, 1},
        {{"crack", "--seeds=0-9", "in16", "cipher"}, {"--offset=5"}, 1},
        {{"crack", "--seeds=0-9", "in16", "cipher"}, {"--demo"}, 2},
        {{"crack", "--seeds=0-9", "in16", "cipher"}, {"--part", "11/20"}, 2},
        {{"crack", "--seeds=0-9", "in16", "cipher"}, {"--positions", "0-9"}, 2},
        {{"crack", "--seeds=0-9", "in16", "cipher"}, {"--write-settings", "other.conf"}, 1},
        {{"crack", "--seeds=0-9", "in16", "cipher"}, {"-t", "0"}, 2},
        {{"crack", "--seeds=0-9", "in16", "cipher"}, {"-s", "other.conf"}, 2},
        {{"crack", "--seeds=0-9", "in16", "cipher"}, {"-d"}, 2},
    };
    for (const Placement& row : rows) {
        std::vector<std::string> words = row.command;
        // begin() + 1 is the place after the command word, so the word must come first in command.
        // Inserting the whole range keeps an option next to its value.
        words.insert(words.begin() + 1, row.option.begin(), row.option.end());
        SCOPED_TRACE(CommandLine(words));
        const CliRun reference = Run(words);
        ASSERT_EQ(reference.status, row.status) << reference.err;
        if (row.seen) {
            // Without this run a row would pass even if the option were ignored in every place
            // alike.
            const CliRun without = Run(row.command);
            EXPECT_TRUE(without.status != reference.status || without.out != reference.out)
                << "the option changed nothing";
        }
        // The end is included: the three words of "encrypt in13 -" give four places, from before
        // the command word to after the last operand. Place 1 repeats the reference, so the output
        // must also be the same from run to run.
        for (std::size_t at = 0; at <= row.command.size(); ++at) {
            std::vector<std::string> placed = row.command;
            placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), row.option.begin(),
                          row.option.end());
            SCOPED_TRACE(CommandLine(placed));
            const CliRun run = Run(placed);
            EXPECT_EQ(run.status, reference.status) << run.err;
            // EXPECT_TRUE keeps the raw cipher bytes out of the failure message, where EXPECT_EQ
            // would print both strings.
            EXPECT_TRUE(run.out == reference.out);
            // The error text must match too, so a refusal cannot depend on where the option stood.
            EXPECT_EQ(run.err, reference.err);
        }
    }
}

// What follows "--" is an operand wherever the command word stands, and a value is the word
// after its option whatever it looks like.
TEST_F(ArgumentsTest, WordsAfterTheEndOfOptionsAndValuesAreNeverOptions) {
    // A real file with an option's name, two whole blocks long so that it encrypts without
    // padding.
    WriteFile(Path("-p"), std::string(16, 'b'));
    // In the first two rows "--" turns -p into the input file, even when it stands before the
    // command word. In the third, -s takes -p as its value; a file of b's is no settings file, so
    // the run ends with status 1 and writes no out.
    const struct {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> names;  // the test folder's names afterwards
    } rows[] = {
        {{"encrypt", "--", "-p", "out"},
         0,
         {"-p", "cipher", "d", "in13", "in16", "other.conf", "out"}},
        {{"--", "encrypt", "-p", "out"},
         0,
         {"-p", "cipher", "d", "in13", "in16", "other.conf", "out"}},
        {{"-s", "-p", "encrypt", "in16", "out"},
         1,
         {"-p", "cipher", "d", "in13", "in16", "other.conf"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(CommandLine(row.args));
        // Clears the out left by the row before, which would otherwise appear in the third row's
        // names. Removing a file that does not exist is no error.
        std::filesystem::remove(Path("out"));
        const CliRun run = Run(row.args);
        EXPECT_EQ(run.status, row.status) << run.err;
        // The folder's names show how the words were read: had -p been taken as --pad, encrypt
        // would have been left with out as its only operand.
        EXPECT_EQ(Names(), row.names);
    }
}

}  // namespace
}  // namespace jiami::test
