// SPDX-License-Identifier: MIT
#include "support/anonymous_files.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <fstream>

namespace jiami::test {

// Probes a folder for O_TMPFILE support, makes the kernel refuse certain calls, and inspects what
// another process has open. The two refusing functions share one seccomp filter builder and differ
// in the system call, argument, bits and error they hand it. A filter cannot be taken off again
// and is inherited through fork and exec, so they belong in a forked child. The search through
// /proc works from outside on a process that is still running.
bool HasAnonymousFiles(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

namespace {

// Installs a seccomp filter under which the system call `nr` fails with `errnum` when any of
// `bits` is set in its argument `arg` (its low 32 bits, on these little-endian CPUs).
bool RefuseWhenFlagged(int nr, int arg, std::uint32_t bits, int errnum) {
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
    constexpr std::uint32_t Arch = AUDIT_ARCH_X86_64;
#else
    constexpr std::uint32_t Arch = AUDIT_ARCH_AARCH64;
#endif
    // Jump counts are relative to the next instruction, so adding or removing one means recounting
    // them. Another architecture falls into the first ALLOW, since its call numbers mean something
    // else. A different call number skips 3 instructions to the final ALLOW, and an argument with
    // none of the bits skips 1 to the same place.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                 static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * arg)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(errnum) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without no_new_privs the kernel lets an unprivileged process install no filter, so this must
    // come first.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    (void)nr, (void)arg, (void)bits, (void)errnum;
    return false;
#endif
}

}  // namespace

bool RefuseAnonymousFiles() {
    // openat(dirfd, path, flags, mode)
    return RefuseWhenFlagged(SYS_openat, 2, O_TMPFILE & ~O_DIRECTORY, EOPNOTSUPP);
}

bool RefuseLinkingByDescriptor() {
    // linkat(olddirfd, oldpath, newdirfd, newpath, flags)
    return RefuseWhenFlagged(SYS_linkat, 4, AT_EMPTY_PATH, ENOENT);
}

std::optional<OpenOutputFile> FindOpenOutput(pid_t pid, const std::filesystem::path& folder) {
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    // The closing slash keeps a sibling out: for /tmp/a the prefix is "/tmp/a/", which /tmp/ab/x
    // does not match.
    const std::string prefix = std::filesystem::canonical(folder, ec).string() + "/";
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
        const std::string link = std::filesystem::read_symlink(entry.path(), ec).string();
        if (ec || !link.starts_with(prefix)) {
            continue;
        }
        // Only descriptors open for writing: inputs in the folder are read.
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                           entry.path().filename().string());
        std::string key;
        std::string flags;
        // Reads label and value pairs until the label is "flags:"; if the descriptor has gone
        // meanwhile, nothing is read and the check below skips it.
        while (info >> key >> flags && key != "flags:") {
        }
        // The flags are octal: 0100001 masked with O_ACCMODE gives 1, write-only, which is kept,
        // as is read-write.
        if (key != "flags:" || (std::stoul(flags, nullptr, 8) & O_ACCMODE) == O_RDONLY) {
            continue;
        }
        struct stat st;
        if (::stat(entry.path().c_str(), &st) != 0) {
            continue;
        }
        // The link text alone is not enough: a file made nameless and linked later can still show
        // " (deleted)", but its link count is then no longer 0.
        return OpenOutputFile{link, link.ends_with(" (deleted)") && st.st_nlink == 0,
                              static_cast<std::uintmax_t>(st.st_size), st.st_mode & 07777};
    }
    return std::nullopt;
}

}  // namespace jiami::test
