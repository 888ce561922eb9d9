// SPDX-License-Identifier: MIT
// Both programs turn core dumps off as they start: the key from the settings is in their
// memory. Seen in /proc/PID/limits of the running program, started with core dumps allowed.
#include <sys/resource.h>

#include <signal.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"

namespace jiami::test {
namespace {

// The soft limit on core files of a running process, as /proc shows it ("0", "unlimited").
std::string CoreLimit(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (line.starts_with("Max core file size")) {
            return line.substr(26, line.find(' ', 26) - 26);
        }
    }
    return "";
}

// Waits up to ten seconds for the limit to become 0.
std::string CoreLimitOnceStarted(pid_t pid) {
    std::string limit;
    for (int i = 0; i < 1000 && (limit = CoreLimit(pid)) != "0"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return limit;
}

using CoreDumpTest = CliTest;

TEST_F(CoreDumpTest, BothProgramsStartWithCoreDumpsOff) {
    rlimit allowed{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &allowed), 0);
    if (allowed.rlim_max == 0) {
        GTEST_SKIP() << "core dumps cannot be allowed here, so they cannot be seen turned off";
    }
    const rlimit saved = allowed;
    allowed.rlim_cur = allowed.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &allowed), 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::vector<std::vector<std::string>> programs = {{JIAMI_CLI, "encrypt", "-", P("out")}};
#ifdef JIAMI_WINDOW
    programs.push_back({JIAMI_WINDOW});
#endif
    for (const auto& argv : programs) {
        SCOPED_TRACE(argv.front());
        RunningChild child = StartChild(argv, dir_);
        EXPECT_EQ(CoreLimitOnceStarted(child.pid), "0");
        ::kill(child.pid, SIGTERM);
        WaitChild(child);
    }
    ::setrlimit(RLIMIT_CORE, &saved);
}

}  // namespace
}  // namespace jiami::test
