// SPDX-License-Identifier: MIT
// jiami-cli's messages on standard error: a name's control characters quoted as ls quotes them,
// and memory running out named after the file being read.
#include <sys/resource.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"

namespace jiami::test {
namespace {

using MessagesTest = CliTest;

TEST_F(MessagesTest, ANamesControlCharactersReachTheTerminalQuoted) {
    WriteFile(Path("block"), "8 bytes.");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {{"encrypt", "a\x1b]0;owned\x07", "out"},
         "jiami-cli: 'a'$'\\033'']0;owned'$'\\a': File not found\n"},
        {{"patterns", "two\nlines"}, "jiami-cli: 'two'$'\\n''lines': File not found\n"},
        {{"decrypt", "block", "no\x1b[2J/out"},
         "jiami-cli: 'no'$'\\033''[2J/out': File not found\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.args));
        const CliRun run = Run(row.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, row.err);
    }
}

// patterns keeps every block until the end: an endless or huge input runs out of memory, which
// is said so, naming the input.
TEST_F(MessagesTest, OutOfMemoryNamesTheFileBeingRead) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory alone exceeds the address space limit";
#endif
    std::vector<std::filesystem::path> inputs = {Path("sparse")};
    WriteFile(Path("sparse"), "");
    std::filesystem::resize_file(Path("sparse"), std::uintmax_t{16} << 30);  // holes only
    if (MakeDeviceCopy(Path("zero"), ZeroDevice)) {
        inputs.push_back(Path("zero"));
    }
    for (const std::filesystem::path& input : inputs) {
        SCOPED_TRACE(input);
        const CliRun run = RunChild({.argv = {JIAMI_CLI, "patterns", input.string()},
                                     .cwd = dir_,
                                     .home = dir_,
                                     .beforeExec = [] {
                                         const rlimit limit{1000000000, 1000000000};
                                         return ::setrlimit(RLIMIT_AS, &limit) == 0;
                                     }});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "jiami-cli: " + input.string() + ": Out of memory\n");
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace jiami::test
