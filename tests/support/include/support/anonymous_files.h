// SPDX-License-Identifier: MIT
// Anonymous files (O_TMPFILE) in the tests: whether a folder's file system has them, a child
// that sees a file system without them, and the files a running child has open in a folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace jiami::test {

// Whether an anonymous file can be made in `folder`.
bool HasAnonymousFiles(const std::filesystem::path& folder);

// In a child (before exec, say): from now on the kernel refuses every O_TMPFILE open with
// EOPNOTSUPP, exactly as a file system without anonymous files does (a seccomp filter, kept
// across exec). False where seccomp filters cannot be installed.
bool RefuseAnonymousFiles();

// In a child: linkat with AT_EMPTY_PATH fails with ENOENT from now on, as it does on kernels
// before 6.10 for a process without CAP_DAC_READ_SEARCH (the same kind of filter).
bool RefuseLinkingByDescriptor();

// A file that a running process has open for writing in a folder.
struct OpenOutputFile {
    std::string link;  // what /proc/PID/fd/N shows: the name, or "#inode (deleted)"
    bool anonymous = false;
    std::uintmax_t size = 0;
    mode_t mode = 0;  // permission bits
};

// The first file under `folder` that process `pid` has open for writing, when there is one.
std::optional<OpenOutputFile> FindOpenOutput(pid_t pid, const std::filesystem::path& folder);

}  // namespace jiami::test
