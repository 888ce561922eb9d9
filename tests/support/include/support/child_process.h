// SPDX-License-Identifier: MIT
// Processes for the tests: a program run as a child with its standard streams collected, a
// program left running with a pipe for its standard input, and forked children for what the
// test process itself cannot do (give up root, lower a limit, mount, write to another
// standard output). A child must not use GoogleTest: it reports through its status or string.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace jiami::test {

// How a program ended: its exit status, or 128 + the signal that ended it.
struct ChildRun {
    int status = -1;
    std::string out;
    std::string err;
};

struct ChildCall {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::filesystem::path cwd;      // the working directory
    // HOME, with XDG_CONFIG_HOME its "config" folder, so that no user's settings reach the
    // child; the rest of the environment is the test's.
    std::filesystem::path home;
    std::optional<std::string> input{};                 // standard input through a pipe
    std::optional<std::filesystem::path> stdinFile{};   // else standard input from this file
    std::optional<std::filesystem::path> stdoutFile{};  // standard output appended to this file
    // Runs in the child before exec (it may lower limits or drop privileges); false ends the
    // child with status 125, as does a working directory it cannot enter.
    std::function<bool()> beforeExec{};
};

// Runs the program to its end; standard input is /dev/null unless the call gives one, and
// standard output and standard error are collected (standard output unless it goes to a file).
ChildRun RunChild(const ChildCall& call);

// A program still running, its standard input a pipe the test writes to.
struct RunningChild {
    pid_t pid = -1;
    int input = -1;  // the write end of its standard input, non-blocking
};
// Starts the program in `cwd` (also its HOME) with standard output and error in a nameless
// file in the temporary folder, gone when the child ends.
// `beforeExec` runs in the child first, as for RunChild.
RunningChild StartChild(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                        const std::function<bool()>& beforeExec = {});
// Closes its standard input and waits for it; returns the exit status, or 128 + the signal.
int WaitChild(RunningChild& child);

// Runs `body` in a forked child and returns its exit status: body's result, 100 when it throws
// (the exception's text goes to standard error), 101 for an unknown exception, or 128 + the
// signal that ended it.
int RunInChild(const std::function<int()>& body);

struct ChildResult {
    int status = -1;     // 0: the body ran; 77: `confine` failed
    std::string report;  // what the body returned, or the text of what it threw
};
// Runs `body` in a forked child once `confine` succeeded there; the body's string comes back.
ChildResult InChild(const std::function<bool()>& confine, const std::function<std::string()>& body);

// In a child: gives up root's privileges (to nobody), so that file permissions apply. False
// when that fails; a process that is not root has none to give up.
bool DropPrivileges();

}  // namespace jiami::test
