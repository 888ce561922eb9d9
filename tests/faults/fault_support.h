// Helpers for the fault-injection tests: a scratch folder per test, whole files read and
// written around the code under test, jiami-cli run as a child process, and forked children
// that see a folder read-only, a small disk, or a low file size limit.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace jiami::faults {

// A fresh folder that an unprivileged child can enter (0755), removed at the end of the test.
class ScratchFolder {
  public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// The names in a folder, sorted; temporary files start with a dot and show here too.
std::vector<std::string> Names(const std::filesystem::path& folder);
// Fixed-seed random bytes.
inline constexpr std::uint64_t RandomSeed = 20030301;
std::string RandomBytes(std::size_t size, std::uint64_t seed = RandomSeed);
// The whole blocks of `bytes` through EncryptBlocks, block i with index i.
std::string EncryptedBlocks(std::string bytes);

// ---- jiami-cli as a child ----

struct CliRun {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

struct CliCall {
    std::vector<std::string> args;
    std::filesystem::path cwd;           // also HOME, with XDG_CONFIG_HOME=cwd/config
    std::optional<std::string> input{};  // standard input through a pipe; else /dev/null
    // Runs in the child before exec (it may lower limits or drop privileges); false ends the
    // child with status 125.
    std::function<bool()> beforeExec{};
};

CliRun RunCli(const CliCall& call);

// A jiami-cli still running, its standard input a pipe the test writes to.
struct RunningCli {
    pid_t pid = -1;
    int input = -1;  // write end of standard input, non-blocking
};
RunningCli StartCli(const std::vector<std::string>& args, const std::filesystem::path& cwd);
// Waits for it; returns the exit status, or 128 + the signal.
int WaitCli(RunningCli& cli);

// ---- forked children with a confined view of the file system ----

struct ChildResult {
    int status = -1;     // 0: the body ran; 77: the confinement was not available
    std::string report;  // what the body returned
};

// Runs `body` in a forked child after `confine` succeeded there; the body's string comes back.
// The child must not use gtest: it reports through its string.
ChildResult InChild(const std::function<bool()>& confine, const std::function<std::string()>& body);

// In a child: makes `folder` unwritable for this process. As root it bind-mounts the folder
// read-only in a mount namespace of its own when that is allowed, and otherwise gives up root
// (the folder is then root's and 0755); a user that is not root makes it 0555 (the test makes
// it writable again). `how` says which was done.
bool MakeUnwritable(const std::filesystem::path& folder, std::string* how = nullptr);

// In a child: mounts a tmpfs of `bytes` on `folder`, in a mount namespace of its own. False when
// this sandbox allows no mounts.
bool MountSmallDisk(const std::filesystem::path& folder, std::size_t bytes);

// In a child: files may grow to `bytes` at most, and a write past that fails with EFBIG
// instead of killing the process (SIGXFSZ ignored).
bool LimitFileSize(std::size_t bytes);

}  // namespace jiami::faults
