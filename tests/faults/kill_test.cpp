// SPDX-License-Identifier: MIT
// jiami-cli ended by a signal in the middle of a large encrypt: the earlier OUT is intact, and
// nothing is left beside it, whether the new output is an anonymous file or (on a file system
// without them) a hidden named one; only SIGKILL, which no program can answer, leaves the named
// one behind. While it is being written, the new output is readable by its owner only.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fault_support.h"
#include "support/anonymous_files.h"

namespace jiami::faults {
namespace {

using test::FindOpenOutput;
using test::OpenOutputFile;

constexpr std::size_t MiB = std::size_t{1} << 20;

enum class Temporary { Anonymous, Named };

// In the child: the termination signals at their defaults (a test started in the background
// may have inherited some ignored), and for Named, a file system without anonymous files.
std::function<bool()> ChildSetUp(Temporary temporary) {
    return [temporary] {
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            ::signal(s, SIG_DFL);
        }
        return temporary == Temporary::Anonymous || test::RefuseAnonymousFiles();
    };
}

// Skips the test where its kind of temporary file cannot be had here.
std::optional<std::string> Unavailable(Temporary temporary, const std::filesystem::path& folder) {
    if (temporary == Temporary::Anonymous) {
        if (!test::HasAnonymousFiles(folder)) {
            return "the test folder's file system has no anonymous files";
        }
        return std::nullopt;
    }
    const int refused = test::RunInChild(
        [&] { return test::RefuseAnonymousFiles() && !test::HasAnonymousFiles(folder) ? 0 : 1; });
    if (refused != 0) {
        return "seccomp filters are not allowed here";
    }
    return std::nullopt;
}

class KilledCli : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(out_, earlier_);
        WriteFile(scratch_ / "later.bin", later_);
    }

    // After the signal: the earlier output intact and the folder as it was, but for `left`
    // temporary files; then a later run completes and adds nothing else.
    void ExpectNothingLost(std::size_t left) {
        EXPECT_EQ(ReadFile(out_), earlier_) << "the earlier output was damaged";
        const std::vector<std::string> names = Names(scratch_.Path());
        std::string listing;
        for (const std::string& name : names) {
            listing += " " + name;
        }
        EXPECT_EQ(
            std::count_if(names.begin(), names.end(),
                          [](const std::string& name) { return name.starts_with(".out.bin."); }),
            static_cast<std::ptrdiff_t>(left))
            << "folder:" << listing;
        EXPECT_EQ(names.size(), before_.size() + left) << "folder:" << listing;
        const CliRun run = RunCli({{"encrypt", "later.bin", out_.string()}, scratch_.Path()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(ReadFile(out_) == EncryptedBlocks(later_));
        EXPECT_EQ(Names(scratch_.Path()), names);
    }

    ScratchFolder scratch_;
    std::vector<std::string> before_;  // the folder's names when jiami-cli starts
    std::filesystem::path out_ = scratch_ / "out.bin";
    std::string earlier_ = EncryptedBlocks(RandomBytes(256 << 10, 3));
    std::string later_ = RandomBytes(4 * MiB, 4);
};

struct SignalCase {
    const char* name;
    int signal;
    Temporary temporary;
    std::size_t left;  // temporary files left behind
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class Signalled : public KilledCli, public ::testing::WithParamInterface<SignalCase> {};

// Fed through a pipe that the test holds open, the encrypt cannot end before the signal: it
// lands for certain once 2 MiB of the new output is written.
TEST_P(Signalled, WhileEncryptingFromAPipe) {
    const SignalCase& c = GetParam();
    if (std::optional<std::string> why = Unavailable(c.temporary, scratch_.Path())) {
        GTEST_SKIP() << *why;
    }
    before_ = Names(scratch_.Path());
    RunningCli cli = StartCli({"encrypt", "--threads", "2", "-", out_.string()}, scratch_.Path(),
                              ChildSetUp(c.temporary));
    const std::string piece = RandomBytes(MiB, 5);
    std::size_t offset = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::optional<OpenOutputFile> output;
    while (!(output = FindOpenOutput(cli.pid, scratch_.Path())) || output->size < 2 * MiB) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no output appeared";
        ssize_t n = ::write(cli.input, piece.data() + offset, piece.size() - offset);
        if (n > 0) {
            offset = (offset + static_cast<std::size_t>(n)) % piece.size();
        } else {
            ASSERT_TRUE(n < 0 && errno == EAGAIN) << "jiami-cli stopped reading";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_EQ(output->anonymous, c.temporary == Temporary::Anonymous) << output->link;
    EXPECT_EQ(output->mode, 0600u) << "the output in progress is readable by others";
    ASSERT_EQ(::kill(cli.pid, c.signal), 0);
    EXPECT_EQ(WaitCli(cli), 128 + c.signal);
    ExpectNothingLost(c.left);
}

INSTANTIATE_TEST_SUITE_P(
    KilledCli, Signalled,
    ::testing::Values(SignalCase{"IntAnonymous", SIGINT, Temporary::Anonymous, 0},
                      SignalCase{"TermAnonymous", SIGTERM, Temporary::Anonymous, 0},
                      SignalCase{"HupAnonymous", SIGHUP, Temporary::Anonymous, 0},
                      SignalCase{"QuitAnonymous", SIGQUIT, Temporary::Anonymous, 0},
                      SignalCase{"KillAnonymous", SIGKILL, Temporary::Anonymous, 0},
                      SignalCase{"IntNamed", SIGINT, Temporary::Named, 0},
                      SignalCase{"TermNamed", SIGTERM, Temporary::Named, 0},
                      SignalCase{"HupNamed", SIGHUP, Temporary::Named, 0},
                      SignalCase{"QuitNamed", SIGQUIT, Temporary::Named, 0},
                      SignalCase{"KillNamed", SIGKILL, Temporary::Named, 1}),
    [](const ::testing::TestParamInfo<SignalCase>& row) { return row.param.name; });

// A large file given by name: killed as soon as its output is growing. On a machine fast
// enough to finish first, the new output must then be complete instead.
TEST_F(KilledCli, WhileEncryptingALargeFile) {
    const std::string input = RandomBytes(64 * MiB, 6);
    WriteFile(scratch_ / "large.bin", input);
    before_ = Names(scratch_.Path());
    RunningCli cli =
        StartCli({"encrypt", "--threads", "1", "large.bin", out_.string()}, scratch_.Path());
    int status = 0;
    bool finished = false;
    std::optional<OpenOutputFile> output;
    while (!(output = FindOpenOutput(cli.pid, scratch_.Path())) || output->size < MiB) {
        if (::waitpid(cli.pid, &status, WNOHANG) == cli.pid) {
            finished = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (finished) {
        ::close(cli.input);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(ReadFile(out_) == EncryptedBlocks(input)) << "finished, but incomplete";
        GTEST_SKIP() << "jiami-cli finished before it could be killed";
    }
    ASSERT_EQ(::kill(cli.pid, SIGKILL), 0);
    EXPECT_EQ(WaitCli(cli), 128 + SIGKILL);
    ExpectNothingLost(output->anonymous ? 0 : 1);
}

}  // namespace
}  // namespace jiami::faults
