// SPDX-License-Identifier: MIT
// jiami-cli and the conventions its users know from GNU getopt_long, gzip, xz and git: options
// shortened to a unique prefix, an ambiguous one naming the candidates, POSIXLY_CORRECT, errors
// naming an option as typed, -V anywhere, `help COMMAND`, threads from the affinity, each
// command's own examples, hex where the lab shows hex; and no message that lies about a name.
#include <sched.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace jiami::test {
namespace {

class ConventionsTest : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        WriteFile(Path("in13"), "thirteen byte");
        WriteFile(Path("in16"), std::string(16, 'a'));
    }
};

struct Convention {
    const char* name;
    CliCall call;
    int status;
    std::vector<std::string> out;  // each found in standard output
    std::vector<std::string> err;  // each found in standard error
};

TEST_F(ConventionsTest, EachConventionAsGnuToolsKeepIt) {
    const std::string version = std::string("jiami-cli ") + JIAMI_VERSION + "\n";
    const std::vector<Convention> rows = {
        // A long option cut to a start that names it alone.
        {"--thr for --threads", {{"encrypt", "--thr", "2", "in16", "-"}}, 0, {}, {}},
        {"--thr=2", {{"encrypt", "--thr=2", "in16", "-"}}, 0, {}, {}},
        {"--sam for --samples", {{"avalanche", "--sam", "500"}}, 0, {"500 random blocks"}, {}},
        {"--fo for --force", {{"decrypt", "--fo", "in16", "-"}}, 0, {}, {}},
        {"--he for --help", {{"encrypt", "--he"}}, 0, {"Usage: jiami-cli encrypt"}, {}},
        {"an exact name before a longer one", {{"trace", "--index", "1"}}, 0, {"block 1"}, {}},
        // A start of several names them all and does nothing.
        {"--p is ambiguous",
         {{"encrypt", "--p", "in16", "out"}},
         2,
         {},
         {"option '--p' is ambiguous", "--pad", "--positions", "--part", "--help"}},
        {"--ind is ambiguous", {{"trace", "--ind=1"}}, 2, {}, {"--index or --index2"}},
        {"--settings is not a start of --settings2", {{"key", "--settings", "none"}}, 1, {}, {}},
        // POSIXLY_CORRECT: options end at the first operand, the command word not one.
        {"POSIXLY_CORRECT, an option after an operand",
         {.args = {"encrypt", "in13", "--pad", "-"}, .env = {"POSIXLY_CORRECT=1"}},
         2,
         {},
         {"extra operand '-'"}},
        {"POSIXLY_CORRECT, options before the operands",
         {.args = {"-q", "encrypt", "--pad", "in13", "-"}, .env = {"POSIXLY_CORRECT=1"}},
         0,
         {},
         {}},
        {"without it, an option after an operand", {{"encrypt", "in13", "--pad", "-"}}, 0, {}, {}},
        // The option named as it was typed.
        {"-t last", {{"encrypt", "in16", "-", "-t"}}, 2, {}, {"option -t needs a value"}},
        {"--thr last", {{"encrypt", "in16", "-", "--thr"}}, 2, {}, {"option --thr needs a value"}},
        {"-t with a bad value",
         {{"encrypt", "-t", "0", "in16", "-"}},
         2,
         {},
         {"option -t needs a whole number from 1 to 256, not '0'"}},
        {"-pt0 in a cluster", {{"encrypt", "-pt0", "in13", "-"}}, 2, {}, {"option -t needs"}},
        {"--pa is ambiguous", {{"encrypt", "--pa", "in13", "-"}}, 2, {}, {"--pad or --part"}},
        {"--qu=x", {{"encrypt", "--qu=x", "in13", "-"}}, 2, {}, {"option --qu takes no value"}},
        // -V and --version anywhere, as gzip and xz take them.
        {"-V", {{"-V"}}, 0, {version}, {}},
        {"-V after a command", {{"encrypt", "-V"}}, 0, {version}, {}},
        {"--version after a command and operands",
         {{"crack", "a", "b", "--version"}},
         0,
         {version},
         {}},
        {"--vers", {{"key", "--vers"}}, 0, {version}, {}},
        {"-V with an unknown option", {{"-V", "--frob"}}, 2, {}, {"unknown option '--frob'"}},
        // help COMMAND, as git and cargo take it.
        {"help crack", {{"help", "crack"}}, 0, {"Usage: jiami-cli crack", "--demo CIPHER"}, {}},
        {"help", {{"help"}}, 0, {"Usage: jiami-cli encrypt", "help [COMMAND]"}, {}},
        {"help of no command", {{"help", "frob"}}, 2, {}, {"unknown command 'frob'"}},
        {"help of two commands", {{"help", "key", "sbox"}}, 2, {}, {"extra operand 'sbox'"}},
        // Hex where the lab and sbox show hex.
        {"trace's fired unit",
         {{"trace"}},
         0,
         {"fired unit       00     00     00     ff     ff     ff     ff     00"},
         {}},
        {"key's fixed points", {{"key"}}, 0, {"(in hex) map to themselves:\n  02 0c 0d 12"}, {}},
    };
    for (const Convention& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + CommandLine(row.call.args));
        const CliRun run = Run(row.call);
        EXPECT_EQ(run.status, row.status) << run.err;
        for (const std::string& text : row.out) {
            EXPECT_NE(run.out.find(text), std::string::npos) << text << " not in:\n" << run.out;
        }
        for (const std::string& text : row.err) {
            EXPECT_NE(run.err.find(text), std::string::npos) << text << " not in:\n" << run.err;
        }
        if (row.status == 2) {
            EXPECT_EQ(run.out, "");
        }
    }
    // `help COMMAND` is that command's --help.
    EXPECT_EQ(Run({"help", "patterns"}).out, Run({"patterns", "--help"}).out);
    EXPECT_EQ(Run({"help"}).out, Run({"--help"}).out);
}

// Each command's --help ends with its own examples, each of them that command, and fits 80
// columns.
TEST_F(ConventionsTest, EachCommandsHelpHasItsOwnExamples) {
    // Every command the program's help lists.
    const std::string help = Run({"--help"}).out;
    std::vector<std::string> commands;
    std::istringstream listed(help.substr(help.find("\nCommands:\n") + 11));
    for (std::string line; std::getline(listed, line) && !line.empty();) {
        if (line.starts_with("  ") && line[2] != ' ') {
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    EXPECT_GE(commands.size(), 11u) << help;
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const CliRun run = Run({command, "--help"});
        ASSERT_EQ(run.status, 0);
        std::istringstream all(run.out);
        for (std::string line; std::getline(all, line);) {
            EXPECT_LE(line.size(), 80u) << line;
        }
        const std::size_t examples = run.out.find("\nExamples:\n");
        ASSERT_NE(examples, std::string::npos) << run.out;
        std::istringstream lines(run.out.substr(examples + 11));
        int count = 0;
        for (std::string line; std::getline(lines, line) && !line.empty(); ++count) {
            EXPECT_TRUE(line.starts_with("  $ ")) << line;
            const std::size_t at = line.find("jiami-cli " + command);
            const std::size_t after = at + 10 + command.size();
            EXPECT_TRUE(at != std::string::npos && (after == line.size() || line[after] == ' '))
                << line;
        }
        EXPECT_GE(count, 1);
    }
}

// Without --threads, crack works on the processors it may use (its affinity, as `taskset -c 0,1`
// sets it), not on every processor of the machine.
TEST_F(ConventionsTest, ThreadsDefaultToTheProcessorsTheProcessMayUse) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 3) {
        GTEST_SKIP() << "needs three processors to tell two from all";
    }
    WriteFile(Path("plain"), std::string(16, 'p'));
    WriteFile(Path("cipher"), std::string(16, 'c'));
    const CliRun run =
        RunChild({.argv = {JIAMI_CLI, "crack", "--seeds", "0-99", "plain", "cipher"},
                  .cwd = dir_,
                  .home = dir_,
                  .beforeExec = [all] {
                      cpu_set_t two;
                      CPU_ZERO(&two);
                      for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
                          if (CPU_ISSET(cpu, &all)) {
                              CPU_SET(cpu, &two);
                              ++taken;
                          }
                      }
                      return ::sched_setaffinity(0, sizeof two, &two) == 0;
                  }});
    EXPECT_EQ(run.status, 1) << run.err;  // no key fits
    EXPECT_NE(run.out.find(" on 2 threads\n"), std::string::npos) << run.out;
}

// The man page says where the temporary files and the lock go.
TEST(ManPage, NamesTheEnvironmentItReads) {
    std::ifstream page(std::string(JIAMI_SOURCE_DIR) + "/cli/jiami-cli.h2m");
    const std::string text{std::istreambuf_iterator<char>(page), {}};
    const std::size_t environment = text.find("[ENVIRONMENT]");
    ASSERT_NE(environment, std::string::npos);
    const std::string section = text.substr(environment, text.find("\n[", environment + 1));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "POSIXLY_CORRECT"}) {
        EXPECT_NE(section.find(std::string(".B ") + name), std::string::npos) << name;
    }
}

// Names that lie: a right-to-left override, zero-width characters and bytes that are not UTF-8
// reach no message as they are, in errors and usage errors alike; a value of nearly 128 KiB (the
// longest word a program may be given) is not echoed whole.
TEST_F(ConventionsTest, NoMessageShowsANameOtherThanItIs) {
    const std::string huge(131'000, '7');
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string shown;  // in standard error
    } rows[] = {
        {"a right-to-left override in IN",
         {"encrypt", "abc\u202egnp.exe", "out"},
         1,
         "jiami-cli: 'abc'$'\\342\\200\\256''gnp.exe': File not found\n"},
        {"a zero-width space in an option",
         {"encrypt", "--pa\u200bd", "in13", "out"},
         2,
         "unknown option '--pa\\342\\200\\213d'"},
        {"bytes that are not UTF-8 in a command",
         {"en\xff\xfe"},
         2,
         "unknown command 'en\\377\\376'"},
        {"an isolate in an operand", {"key", "x\u2066y"}, 2, "extra operand 'x\\342\\201\\246y'"},
        {"a value of 128 KiB",
         {"encrypt", "--threads", huge, "in16", "out"},
         2,
         "not '" + std::string(64, '7') + "...' (131000 bytes)\n"},
        {"a BLOCK of 128 KiB",
         {"trace", huge},
         2,
         "not '" + std::string(64, '7') + "...' (131000 bytes)\n"},
        {"an unknown option of 128 KiB", {"key", "--" + huge}, 2, "...' (131002 bytes)\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = Run(row.args);
        EXPECT_EQ(run.status, row.status);
        EXPECT_NE(run.err.find(row.shown), std::string::npos) << run.err;
        EXPECT_LT(run.err.size(), 400u);
        for (const char* raw : {"\u202e", "\u200b", "\u2066", "\xff"}) {
            EXPECT_EQ(run.err.find(raw), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace jiami::test
