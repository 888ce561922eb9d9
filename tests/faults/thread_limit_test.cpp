// SPDX-License-Identifier: MIT
// A process limit (RLIMIT_NPROC, as `ulimit -u` sets it) that lets jiami-cli start few threads
// or none: encrypt, decrypt and patterns go on with the threads they get, the calling thread
// alone at the least, and give exactly what they give unlimited.
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fault_support.h"

namespace jiami::faults {
namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

// In a child: gives up root (whom the limit does not bind) and allows `processes` processes
// of nobody's in all, this one included.
bool LimitProcesses(rlim_t processes) {
    const rlimit limit{processes, processes};
    return test::DropPrivileges() && ::setrlimit(RLIMIT_NPROC, &limit) == 0;
}

// The environment the children get, with LeakSanitizer's check at exit off (in a sanitizer
// build): it needs a thread of its own, which the limit refuses. The same runs without the
// limit check for leaks.
class NoLeakCheckInChildren {
  public:
    NoLeakCheckInChildren() {
        const char* options = std::getenv("ASAN_OPTIONS");
        if (options) {
            old_ = options;
        }
        ::setenv("ASAN_OPTIONS", ((old_ ? *old_ + ":" : std::string()) + "detect_leaks=0").c_str(),
                 1);
    }
    ~NoLeakCheckInChildren() {
        if (old_) {
            ::setenv("ASAN_OPTIONS", old_->c_str(), 1);
        } else {
            ::unsetenv("ASAN_OPTIONS");
        }
    }

  private:
    std::optional<std::string> old_;
};

TEST(ThreadLimit, CliGoesOnWithTheThreadsItGets) {
    ScratchFolder scratch;
    // Many chunks for several threads, and more blocks than patterns keeps in memory (4 Mi),
    // so that it sorts its temporary files on threads.
    const std::string input = RandomBytes(40 * MiB);
    WriteFile(scratch / "in.bin", input);
    const std::string cipher = EncryptedBlocks(input);
    WriteFile(scratch / "cipher.bin", cipher);
    const std::vector<std::vector<std::string>> commands = {
        {"encrypt", "in.bin", "-"},
        {"encrypt", "--threads", "4", "in.bin", "-"},
        {"decrypt", "--threads", "4", "cipher.bin", "-"},
        {"patterns", "--json", "cipher.bin"},
    };
    const std::filesystem::path cli = CopyOfCliFor(scratch.Path());
    for (const std::vector<std::string>& args : commands) {
        const CliRun unlimited = RunCli({args, scratch.Path()});
        ASSERT_EQ(unlimited.status, 0) << unlimited.err;
        // 1: no thread at all beside the calling one; 3: a few, fewer than asked for.
        const NoLeakCheckInChildren noLeakCheck;
        for (rlim_t processes : {1, 3}) {
            SCOPED_TRACE(::testing::Message()
                         << args[0] << " " << args[1] << ", at most " << processes << " processes");
            const CliRun run =
                RunCli({args, scratch.Path(), {}, [=] { return LimitProcesses(processes); }, cli});
            ASSERT_NE(run.status, 125) << "the limit could not be set";
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_TRUE(run.out == unlimited.out) << "not the output of an unlimited run";
        }
        if (args[0] == "encrypt") {
            EXPECT_TRUE(unlimited.out == cipher) << "not the input's ciphertext";
        } else if (args[0] == "decrypt") {
            EXPECT_TRUE(unlimited.out == input) << "not the input's plaintext";
        }
    }
}

}  // namespace
}  // namespace jiami::faults
