// Small helpers for the block stream and command tests: a temporary folder per test, whole
// files as strings, the block-by-block reference transform, and a forked child for the cases
// that need a process of their own.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "cipher/cipher.h"
#include "commands/block_stream.h"
#include "commands/commands.h"
#include "commands/text_buffer.h"

namespace jiami::test {

inline constexpr std::uint64_t RandomSeed = 20030301;

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "jiami-flow-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const char* name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out) << "cannot write " << path;
}

inline std::string RandomBytes(std::size_t size, std::uint64_t seed = RandomSeed) {
    std::mt19937_64 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng());
    }
    return bytes;
}

inline const std::uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}
inline std::uint8_t* Bytes(std::string& s) {
    return reinterpret_cast<std::uint8_t*>(s.data());
}

// The whole blocks of `in` through EncryptBlock / DecryptBlock one at a time, block i with
// index i: the loop the stream must match.
inline std::string BlockByBlock(const std::string& in, Direction direction) {
    std::string out(in.size() / BlockSize * BlockSize, '\0');
    for (std::size_t i = 0; i * BlockSize < out.size(); ++i) {
        const std::uint8_t* from = Bytes(in) + i * BlockSize;
        std::uint8_t* to = Bytes(out) + i * BlockSize;
        if (direction == Direction::Encrypt) {
            EncryptBlock(from, to, i);
        } else {
            DecryptBlock(from, to, i);
        }
    }
    return out;
}

// The files in a folder, for checking that nothing was left behind.
inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the process's tables for `key` the way the programs do, so that the commands' record
// of the key built stays true.
inline void UseKey(const CipherKey& key = CipherKey{}) {
    TempFolder scratch;
    TextBuffer textBuffer;
    StartupPreparation(textBuffer, scratch.Path(), key);
}

// Runs `body` in a forked child and returns its exit status (-1 when it did not exit). The
// child must not touch gtest; it reports through the status.
inline int RunInChild(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int status = 99;
        try {
            status = body();
        } catch (...) {
            status = 98;
        }
        ::_exit(status);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace jiami::test
