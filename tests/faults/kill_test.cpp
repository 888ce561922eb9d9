// jiami-cli killed with SIGKILL in the middle of a large encrypt: the earlier OUT is intact, at
// most one temporary file (".OUT.XXXXXX" beside it) stays behind, and a later run completes
// without adding another.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fault_support.h"

namespace jiami::faults {
namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

// The start of the name of a temporary file that will become `target`: ".NAME.".
std::string TemporaryPrefix(const std::filesystem::path& target) {
    std::string prefix(1, '.');
    prefix += target.filename().string();
    prefix += '.';
    return prefix;
}

// The size of the temporary file that will become `target`, when there is one.
std::optional<std::uintmax_t> TemporarySize(const std::filesystem::path& target) {
    const std::string prefix = TemporaryPrefix(target);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ec)) {
        if (entry.path().filename().string().starts_with(prefix)) {
            std::uintmax_t size = entry.file_size(ec);
            return ec ? 0 : size;
        }
    }
    return std::nullopt;
}

class KilledCli : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(out_, earlier_);
        WriteFile(scratch_ / "later.bin", later_);
    }

    // After the kill: the earlier output intact, at most one temporary file; then a later run
    // completes, leaves no other temporary file, and its output is right.
    void ExpectNothingLost() {
        EXPECT_EQ(ReadFile(out_), earlier_) << "the earlier output was damaged";
        const std::vector<std::string> names = Names(scratch_.Path());
        const std::string prefix = TemporaryPrefix(out_);
        EXPECT_LE(std::count_if(names.begin(), names.end(),
                                [&](const std::string& name) { return name.starts_with(prefix); }),
                  1)
            << "more than one temporary file";
        const CliRun run = RunCli({{"encrypt", "later.bin", out_.string()}, scratch_.Path()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(ReadFile(out_) == EncryptedBlocks(later_));
        EXPECT_EQ(Names(scratch_.Path()), names);
    }

    ScratchFolder scratch_;
    std::filesystem::path out_ = scratch_ / "out.bin";
    std::string earlier_ = EncryptedBlocks(RandomBytes(256 << 10, 3));
    std::string later_ = RandomBytes(4 * MiB, 4);
};

// Fed through a pipe, the encrypt cannot end before the kill: the kill lands for certain once
// part of the output is on disk.
TEST_F(KilledCli, WhileEncryptingFromAPipe) {
    RunningCli cli = StartCli({"encrypt", "--threads", "2", "-", out_.string()}, scratch_.Path());
    const std::string piece = RandomBytes(MiB, 5);
    std::size_t offset = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (TemporarySize(out_).value_or(0) < 2 * MiB) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no output appeared";
        ssize_t n = ::write(cli.input, piece.data() + offset, piece.size() - offset);
        if (n > 0) {
            offset = (offset + static_cast<std::size_t>(n)) % piece.size();
        } else {
            ASSERT_TRUE(n < 0 && errno == EAGAIN) << "jiami-cli stopped reading";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_EQ(::kill(cli.pid, SIGKILL), 0);
    EXPECT_EQ(WaitCli(cli), 128 + SIGKILL);
    ExpectNothingLost();
}

// A large file given by name: killed as soon as its output is growing. On a machine fast
// enough to finish first, the new output must then be complete instead.
TEST_F(KilledCli, WhileEncryptingALargeFile) {
    const std::string input = RandomBytes(64 * MiB, 6);
    WriteFile(scratch_ / "large.bin", input);
    RunningCli cli =
        StartCli({"encrypt", "--threads", "1", "large.bin", out_.string()}, scratch_.Path());
    int status = 0;
    bool finished = false;
    while (TemporarySize(out_).value_or(0) < MiB) {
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
    ExpectNothingLost();
}

}  // namespace
}  // namespace jiami::faults
