// SPDX-License-Identifier: MIT
// Files for work that does not fit in memory, in the temporary folder, which no other user can
// read at any moment and which nothing leaves behind.
#pragma once

#include <cstdint>
#include <filesystem>

namespace jiami {

// The temporary folder: $TMPDIR when it is set and not empty, else /tmp.
std::filesystem::path TemporaryFolderPath();

// Files in one folder. Each is made without a name and mode 0600 (O_TMPFILE); on a file system
// that has no such files, it is created exclusively with mode 0600 and unlinked before a byte is
// written, so no other user can open it at any moment and nothing of it outlives the process.
// What is written into them stops before the folder's file system has less than KeptFree of its
// size left, so that a shared /tmp is never filled for everyone by an endless input.
class TemporaryFolder {
  public:
    static constexpr unsigned KeptFreePercent = 5;

    TemporaryFolder() : TemporaryFolder(TemporaryFolderPath()) {}
    explicit TemporaryFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // A new empty file open for reading and writing; its descriptor, which the caller closes.
    // Raises IoError naming the folder.
    int CreateFile() const;
    // Raises IoError (ENOSPC, "Disk full" and why) when `bytes` more would leave the file
    // system less than KeptFreePercent of its size free.
    void Claim(std::uint64_t bytes) const;

    const std::filesystem::path& Path() const noexcept { return folder_; }

  private:
    std::filesystem::path folder_;
};

}  // namespace jiami
