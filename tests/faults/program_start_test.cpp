// SPDX-License-Identifier: MIT
// The three programs as they run: each has core dumps off, catches the termination signals (so
// that its temporary files go when one ends it) and ignores SIGXFSZ, read from the kernel's view
// of the running process; then SIGTERM ends it with the signal's own status.
#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/test_files.h"

namespace jiami {
namespace {

struct Program {
    const char* name;
    std::vector<std::string> args;  // args[0] is the program's path; empty where not built
};

// What the kernel says of a running process: the signals it catches and ignores, and its limit
// on core files ("0 0" for soft and hard).
struct Disposition {
    std::uint64_t caught = 0;
    std::uint64_t ignored = 0;
    std::string coreLimit;
};

std::optional<Disposition> DispositionOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    if (!status || !limits) {
        return std::nullopt;
    }
    Disposition d;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:")) {
            d.caught = std::stoull(line.substr(7), nullptr, 16);
        } else if (line.starts_with("SigIgn:")) {
            d.ignored = std::stoull(line.substr(7), nullptr, 16);
        }
    }
    for (std::string line; std::getline(limits, line);) {
        if (line.starts_with("Max core file size")) {
            std::istringstream fields(line.substr(18));
            std::string soft;
            std::string hard;
            fields >> soft >> hard;
            d.coreLimit = soft + " " + hard;
        }
    }
    return d;
}

void PrintTo(const Program& program, std::ostream* out) {
    *out << program.name;
}

constexpr std::uint64_t Bit(int signal) {
    return std::uint64_t{1} << (signal - 1);
}

constexpr std::uint64_t TerminationSignals =
    Bit(SIGINT) | Bit(SIGTERM) | Bit(SIGHUP) | Bit(SIGQUIT);

class RunningProgram : public ::testing::TestWithParam<Program> {};

TEST_P(RunningProgram, EndsCleanlyOnATerminationSignal) {
    const Program& program = GetParam();
    if (program.args.empty()) {
        GTEST_SKIP() << program.name << " is not built";
    }
    test::TempFolder folder;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);  // the windows, with no display
    // A test started in the background may have inherited some signals ignored; a program
    // keeps an ignored one so (as nohup wants), so the child starts from the defaults.
    test::RunningChild child = test::StartChild(program.args, folder.Path(), [] {
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) {
            ::signal(s, SIG_DFL);
        }
        return true;
    });
    // The handlers are installed first thing; a window program may take a while to get there
    // on a busy machine.
    std::optional<Disposition> d;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((!(d = DispositionOf(child.pid)) || (d->caught & TerminationSignals) == 0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(d.has_value()) << program.name << " ended early";
    // Give a window program the moment it needs to finish its start, then look again: nothing
    // later may undo what the start did.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (std::optional<Disposition> later = DispositionOf(child.pid)) {
        d = later;
    }
    EXPECT_EQ(d->caught & TerminationSignals, TerminationSignals)
        << std::hex << "caught " << d->caught;
    EXPECT_NE(d->ignored & Bit(SIGXFSZ), 0u) << std::hex << "ignored " << d->ignored;
    EXPECT_EQ(d->coreLimit, "0 0");
    ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
    EXPECT_EQ(test::WaitChild(child), 128 + SIGTERM);
}

std::vector<std::string> Args(const char* path, std::vector<std::string> rest) {
    if (path[0] == '\0') {
        return {};
    }
    rest.insert(rest.begin(), path);
    return rest;
}

INSTANTIATE_TEST_SUITE_P(Programs, RunningProgram,
                         ::testing::Values(
                             // Encrypting its standard input, which the test holds open.
                             Program{"cli", Args(JIAMI_CLI, {"encrypt", "-", "out.bin"})},
                             Program{"window", Args(JIAMI_WINDOW, {})},
                             Program{"lab", Args(JIAMI_LAB, {})}),
                         [](const ::testing::TestParamInfo<Program>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace jiami
