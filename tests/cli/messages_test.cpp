// SPDX-License-Identifier: MIT
// jiami-cli's messages on standard error: a name's control characters quoted as ls quotes them,
// and memory running out and a full disk named after the file concerned.
#include <sys/resource.h>

#include <filesystem>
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

// A child that runs patterns spills into `tmp` of the test's folder, and no temporary file of
// it may grow beyond 64 MiB (jiami-cli ignores SIGXFSZ, so the write fails with EFBIG): an
// endless input must never fill the machine's disk.
class PatternsMessagesTest : public CliTest {
  protected:
    static constexpr rlim_t FileSizeLimit = rlim_t{64} << 20;

    void SetUp() override {
        CliTest::SetUp();
        std::filesystem::create_directory(Path("tmp"));
        WriteFile(Path("sparse"), "");
        std::filesystem::resize_file(Path("sparse"), std::uintmax_t{16} << 30);  // holes only
        inputs_.push_back(Path("sparse"));
        if (MakeDeviceCopy(Path("zero"), ZeroDevice)) {
            inputs_.push_back(Path("zero"));
        }
    }

    // patterns of `input`, with the address space limited to `addressSpace` bytes when it is
    // not 0.
    CliRun Patterns(const std::filesystem::path& input, rlim_t addressSpace = 0) const {
        return RunChild(
            {.argv = {"/usr/bin/env", "TMPDIR=" + P("tmp"), JIAMI_CLI, "patterns", input.string()},
             .cwd = dir_,
             .home = dir_,
             .beforeExec = [addressSpace] {
                 const rlimit size{FileSizeLimit, FileSizeLimit};
                 const rlimit space{addressSpace, addressSpace};
                 return ::setrlimit(RLIMIT_FSIZE, &size) == 0 &&
                        (addressSpace == 0 || ::setrlimit(RLIMIT_AS, &space) == 0);
             }});
    }

    std::vector<std::filesystem::path> inputs_;
};

// Beyond 32 MiB patterns keeps its records in temporary files: a huge or endless input (a
// sparse file of 16 GiB, a copy of the zero device) ends when they fill the disk, said with the
// platform's text and the temporary folder (the files have no name); nothing is left behind.
TEST_F(PatternsMessagesTest, AFullDiskNamesTheTemporaryFolder) {
    for (const std::filesystem::path& input : inputs_) {
        SCOPED_TRACE(input);
        const CliRun run = Patterns(input);
        ASSERT_NE(run.status, 125) << "the file size limit could not be set";
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "jiami-cli: " + P("tmp") + ": Disk full\n");
        EXPECT_TRUE(test::Names(Path("tmp")).empty());
    }
}

// Memory running out is said so, naming the input: 64 MiB of address space leaves room to run
// on a small file but not for the 64 MiB of records patterns keeps before it spills.
TEST_F(PatternsMessagesTest, OutOfMemoryNamesTheFileBeingRead) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory alone exceeds the address space limit";
#endif
    constexpr rlim_t AddressSpace = rlim_t{64} << 20;
    WriteFile(Path("small"), std::string(24, 'x'));
    const CliRun small = Patterns(Path("small"), AddressSpace);
    ASSERT_NE(small.status, 125) << "the limits could not be set";
    ASSERT_EQ(small.status, 0) << "the limit leaves no room to run at all: " << small.err;
    for (const std::filesystem::path& input : inputs_) {
        SCOPED_TRACE(input);
        const CliRun run = Patterns(input, AddressSpace);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "jiami-cli: " + input.string() + ": Out of memory\n");
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(test::Names(Path("tmp")).empty());
    }
}

}  // namespace
}  // namespace jiami::test
