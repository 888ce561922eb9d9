// SPDX-License-Identifier: MIT
// Files for the tests, read and written around the code under test: a temporary folder per
// test, whole files as strings, the names in a folder, and fixed-seed random bytes. Failures
// are exceptions, so that these work alike in GoogleTest and Qt Test, in a forked child and in
// a fuzz target (where an uncaught one ends the process and the input is kept).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace jiami::test {

// A fresh folder, removed with everything in it when the object goes. Folders inside that a
// test made unwritable are made writable again first.
class TempFolder {
  public:
    // Owner only by default; an unprivileged child that must enter the folder wants 0755.
    explicit TempFolder(std::filesystem::perms permissions = std::filesystem::perms::owner_all);
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }
    // The names in the folder, hidden ones (temporary files) included.
    std::set<std::string> Names() const;

  private:
    std::filesystem::path path_;
};

// The XDG_RUNTIME_DIR of the tests and of the programs they run, where the drive folders' lock
// files go: "test-runtime" in the build folder (mode 0700), made on first use, so that no test
// touches the user's own runtime folder.
const std::filesystem::path& TestRuntimeFolder();

// The whole file; std::runtime_error when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file's contents with `bytes`; std::runtime_error when that fails.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The names in `folder`, sorted, hidden ones included.
std::vector<std::string> Names(const std::filesystem::path& folder);

// A character device node made in a folder of the test's own, standing in for the machine's
// own device (never given to a program as an output): (1, 3) is null, (1, 5) zero, which reads
// as endless zeros, (1, 7) is full, whose writes fail with ENOSPC. Returns false when this process
// may not make device nodes (mknod needs CAP_MKNOD), so that the caller can skip.
inline constexpr unsigned NullDevice[2] = {1, 3};
inline constexpr unsigned ZeroDevice[2] = {1, 5};
inline constexpr unsigned FullDevice[2] = {1, 7};
bool MakeDeviceCopy(const std::filesystem::path& path, const unsigned (&device)[2]);

// Random bytes from a fixed seed: a failure repeats with the same input, and a test that
// prints RandomSeed (or its own seed) in its failure messages says how to make them again.
inline constexpr std::uint64_t RandomSeed = 20030301;
std::string RandomBytes(std::size_t size, std::uint64_t seed = RandomSeed);

}  // namespace jiami::test
