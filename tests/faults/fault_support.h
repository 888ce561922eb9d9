// SPDX-License-Identifier: MIT
// Helpers for the fault-injection tests: a scratch folder that unprivileged children can enter,
// jiami-cli run as a child process, and what a forked child does to see a folder read-only, a
// small disk, or a low file size limit.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "commands/text_buffer.h"
#include "support/child_process.h"
#include "support/test_files.h"

namespace jiami::faults {

using test::ChildResult;
using test::InChild;
using test::Names;
using test::RandomBytes;
using test::RandomSeed;
using test::ReadFile;
using test::WriteFile;

// A fresh folder that an unprivileged child can enter (0755), removed at the end of the test.
class ScratchFolder : public test::TempFolder {
  public:
    ScratchFolder() : TempFolder(std::filesystem::perms(0755)) {}
};

// The tables of the built-in key, which the programs use when no settings name another.
const KeyTables& BuiltInKey();

// Start-up with the built-in key, as the window runs it.
void StartUp(TextBuffer& text, const std::filesystem::path& drive);

// The whole blocks of `bytes` through EncryptBlocks with the built-in key, block i with index i.
std::string EncryptedBlocks(std::string bytes);

// ---- jiami-cli as a child ----

using CliRun = test::ChildRun;

struct CliCall {
    std::vector<std::string> args;
    std::filesystem::path cwd;           // also HOME, with XDG_CONFIG_HOME=cwd/config
    std::optional<std::string> input{};  // standard input through a pipe; else /dev/null
    // Runs in the child before exec (it may lower limits or drop privileges); false ends the
    // child with status 125.
    std::function<bool()> beforeExec{};
    // The program to run; default: the built jiami-cli. A child that gives up root runs a copy
    // (CopyOfCliFor), since the build folder may be closed to other users.
    std::filesystem::path program{};
};

CliRun RunCli(const CliCall& call);

// A copy of the built jiami-cli in `folder`, which any user may run: a child that gives up root
// cannot reach the build folder when one above it is closed to others (a clone in a folder of
// mode 0700).
std::filesystem::path CopyOfCliFor(const std::filesystem::path& folder);

// A jiami-cli still running, its standard input a pipe the test writes to.
using RunningCli = test::RunningChild;
RunningCli StartCli(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                    const std::function<bool()>& beforeExec = {});
// Waits for it; returns the exit status, or 128 + the signal.
inline int WaitCli(RunningCli& cli) {
    return test::WaitChild(cli);
}

// ---- forked children with a confined view of the file system ----

// In a child: makes `folder` unwritable for this process. As root it bind-mounts the folder
// read-only in a mount namespace of its own when that is allowed, and otherwise gives up root
// (the folder is then root's and 0755); a user that is not root makes it 0555 (the test makes
// it writable again). `how` says which was done.
bool MakeUnwritable(const std::filesystem::path& folder, std::string* how = nullptr);

// In a child: mounts a tmpfs of `bytes` on `folder`, in a mount namespace of its own. False when
// this sandbox allows no mounts.
bool MountSmallDisk(const std::filesystem::path& folder, std::size_t bytes);

// In a child: files may grow to `bytes` at most, with SIGXFSZ at its default, as a shell's
// `ulimit -f` leaves it (it ends a program that does not ignore it).
bool LimitFileSize(std::size_t bytes);

}  // namespace jiami::faults
