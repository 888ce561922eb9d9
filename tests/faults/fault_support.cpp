// SPDX-License-Identifier: MIT
#include "fault_support.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "cipher/cipher.h"
#include "commands/commands.h"

namespace jiami::faults {

namespace {

// Does the groundwork for the fault tests: runs the command-line program as a child, computes
// expected ciphertext in process, and confines a child's file system or limits. The confining
// functions change the process that calls them, so they belong in a child. Both mount helpers
// first detach into a mount namespace and make its whole tree private, since shared mounts would
// pass later changes back to the parent namespace.
bool OwnMountNamespace() {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

std::vector<std::string> CliArgv(const std::vector<std::string>& args,
                                 const std::filesystem::path& program = {}) {
    std::vector<std::string> argv{program.empty() ? std::string(JIAMI_CLI) : program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

const KeyTables& BuiltInKey() {
    // Built once, on first use; the static pointer keeps the tables alive, so the returned
    // reference stays valid.
    static const std::shared_ptr<const KeyTables> key = BuildKeyTables();
    return *key;
}

void StartUp(TextBuffer& text, const std::filesystem::path& drive) {
    std::shared_ptr<const KeyTables> built;
    StartupPreparation(text, drive, CipherKey{}, built);
}

std::string EncryptedBlocks(std::string bytes) {
    // Drops a trailing partial block: with blocks of 8 bytes, 20 would become 16. Encryption then
    // runs in place from index 0.
    bytes.resize(bytes.size() / BlockSize * BlockSize);
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    EncryptBlocks(BuiltInKey(), data, data, bytes.size() / BlockSize, 0);
    return bytes;
}

CliRun RunCli(const CliCall& call) {
    return test::RunChild({.argv = CliArgv(call.args, call.program),
                           .cwd = call.cwd,
                           .home = call.cwd,
                           .input = call.input,
                           .beforeExec = call.beforeExec});
}

std::filesystem::path CopyOfCliFor(const std::filesystem::path& folder) {
    const std::filesystem::path copy = folder / "jiami-cli";
    std::filesystem::copy_file(JIAMI_CLI, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
    return copy;
}

RunningCli StartCli(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                    const std::function<bool()>& beforeExec) {
    return test::StartChild(CliArgv(args), cwd, beforeExec);
}

bool MakeUnwritable(const std::filesystem::path& folder, std::string* how) {
    // Returns true in every case, so it can end an && chain and note the method only once the
    // steps before it worked.
    auto said = [how](const char* what) {
        if (how != nullptr) {
            *how = what;
        }
        return true;
    };
    if (::geteuid() != 0) {
        return ::chmod(folder.c_str(), 0555) == 0 && said("folder mode 0555");
    }
    // The first bind mount ignores a read-only flag, so MS_RDONLY needs the separate remount.
    if (OwnMountNamespace() &&
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
        return said("read-only bind mount");
    }
    struct stat st;
    // Giving up root helps only if other users cannot write here: mode 0775 leaves 0020 under the
    // mask and is turned down, 0755 passes.
    if (::stat(folder.c_str(), &st) != 0 || st.st_uid != 0 || (st.st_mode & 0022) != 0) {
        return false;
    }
    return test::DropPrivileges() && said("unprivileged user");
}

bool MountSmallDisk(const std::filesystem::path& folder, std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    return OwnMountNamespace() &&
           ::mount("jiami-small-disk", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool LimitFileSize(std::size_t bytes) {
    const rlimit limit{bytes, bytes};
    // An ignored signal stays ignored across exec, so the default is restored before the limit is
    // set.
    return ::signal(SIGXFSZ, SIG_DFL) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace jiami::faults
