// Command lines that jiami-cli refuses before touching any file, and --help / --version.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"

namespace jiami::test {
namespace {

using UsageTest = CliTest;

struct Refusal {
    std::vector<std::string> args;
    std::vector<std::string> named;  // what the message must name
};

TEST_F(UsageTest, BadCommandLinesExitWithStatus2AndTouchNothing) {
    WriteFile(Path("in"), std::string(16, 'a'));
    const std::vector<Refusal> refusals = {
        {{}, {"missing command"}},
        {{"frobnicate", "in", "out"}, {"unknown command 'frobnicate'"}},
        {{"--frob"}, {"unknown option '--frob'"}},
        {{"encrypt", "--frob", "in", "out"}, {"unknown option '--frob'"}},
        {{"encrypt", "--pad=yes", "in", "out"}, {"unknown option '--pad=yes'"}},
        {{"encrypt"}, {"missing operands IN and OUT"}},
        {{"decrypt", "in"}, {"missing operand OUT"}},
        {{"encrypt", "in", "out", "more"}, {"extra operand 'more'"}},
        {{"demo", "a", "b"}, {"extra operand 'b'"}},
        {{"encrypt", "--threads", "0", "in", "out"}, {"--threads", "'0'"}},
        {{"encrypt", "--threads=-1", "in", "out"}, {"--threads", "'-1'"}},
        {{"encrypt", "--threads", "4x", "in", "out"}, {"--threads", "'4x'"}},
        {{"encrypt", "--threads", "257", "in", "out"}, {"--threads", "'257'"}},
        {{"encrypt", "in", "out", "--threads"}, {"--threads needs a value"}},
        {{"encrypt", "--settings=", "in", "out"}, {"--settings"}},
        {{"decrypt", "--pad", "in", "out"}, {"--pad", "decrypt"}},
        {{"demo", "--pad"}, {"--pad", "demo"}},
        {{"demo", "--threads", "2"}, {"--threads", "demo"}},
        {{"encrypt", "in", "in"}, {"IN 'in'", "OUT 'in'", "same file"}},
        {{"decrypt", "in", "./in"}, {"IN 'in'", "OUT './in'", "same file"}},
    };
    for (const Refusal& r : refusals) {
        std::string line;
        for (const auto& a : r.args) {
            line += " " + a;
        }
        SCOPED_TRACE("jiami-cli" + line);
        const CliRun run = Run(r.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("jiami-cli: ")) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
        for (const auto& name : r.named) {
            EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
        }
        EXPECT_EQ(Names(), std::vector<std::string>{"in"});
        EXPECT_EQ(ReadFile(Path("in")), std::string(16, 'a'));
    }
}

TEST_F(UsageTest, SameFileThroughAHardLinkOrStandardOutputIsRefused) {
    WriteFile(Path("in"), std::string(16, 'a'));
    std::filesystem::create_hard_link(Path("in"), Path("link"));
    const CliRun linked = Run({"encrypt", "in", "link"});
    EXPECT_EQ(linked.status, 2);
    EXPECT_NE(linked.err.find("IN 'in' and OUT 'link' are the same file"), std::string::npos)
        << linked.err;

    // As `jiami-cli encrypt in - >>in` would: standard output is the input file itself.
    const CliRun appended = Run(CliCall{{"encrypt", "in", "-"}, {}, {}, Path("link")});
    EXPECT_EQ(appended.status, 2);
    EXPECT_NE(appended.err.find("same file"), std::string::npos) << appended.err;
    EXPECT_EQ(ReadFile(Path("in")), std::string(16, 'a'));
}

TEST_F(UsageTest, HelpShowsSynopsisOptionsDefaultsExitCodesAndAnExample) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"encrypt", "--help"}, {"demo", "x", "--help"}}) {
        SCOPED_TRACE(args.back());
        const CliRun run = Run(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        for (const char* part :
             {"jiami-cli encrypt [--pad] [--threads N] [--settings FILE] IN OUT",
              "jiami-cli decrypt [--threads N] [--settings FILE] IN OUT", "jiami-cli demo", "--pad",
              "--threads N", "default: one per core", "--settings FILE", "jiami.conf",
              "Exit status: 0 success, 1 an I/O or data error, 2 a usage error", "Example:"}) {
            EXPECT_NE(run.out.find(part), std::string::npos) << part;
        }
    }
}

TEST_F(UsageTest, VersionIsTheProjectVersion) {
    const CliRun run = Run({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("jiami-cli ") + JIAMI_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(UsageTest, HelpOnAFullDiskFails) {
    const CliRun run = Run(CliCall{{"--help"}, {}, {}, "/dev/full"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Disk full"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace jiami::test
