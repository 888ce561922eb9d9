// SPDX-License-Identifier: MIT
// The errors jiami raises. Each front end catches them in one place and shows what() to the
// user; Path() names the file concerned, when there is one.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace jiami {

class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message, std::filesystem::path path = {})
        : std::runtime_error(message), path_(std::move(path)) {}

    const std::filesystem::path& Path() const noexcept { return path_; }

  private:
    std::filesystem::path path_;
};

// A failed file operation. The message is the platform's text for the cause (PlatformText),
// unless the operation has a text of its own ("Cannot open file ..."); errno is kept beside it.
class IoError : public Error {
  public:
    IoError(int errnum, std::filesystem::path path);
    IoError(int errnum, std::filesystem::path path, const std::string& message);

    int Errno() const noexcept { return errno_; }

  private:
    int errno_;
};

// Data that is not what the operation needs: a ciphertext that is not whole blocks, say.
class DataError : public Error {
  public:
    using Error::Error;
};

// Text that cannot be encoded in GBK; the message names the character and its line.
class EncodingError : public Error {
  public:
    using Error::Error;
};

// An invalid settings value; the message names the file, the key and what is expected.
class SettingsError : public Error {
  public:
    using Error::Error;
};

// Memory ran out while reading the file `path` (std::bad_alloc): "<path>: Out of memory".
class OutOfMemoryError : public Error {
  public:
    explicit OutOfMemoryError(const std::filesystem::path& path)
        : Error(path.string() + ": Out of memory", path) {}
};

// The platform's text for an errno value:
//   ENOENT                                   "File not found"
//   ENOTDIR, ENAMETOOLONG, EINVAL            "Invalid filename"
//   EMFILE, ENFILE                           "Too many open files"
//   EACCES, EPERM, EROFS, EISDIR, ETXTBSY    "File access denied"
//   ENOSPC, EDQUOT, EFBIG                    "Disk full"
//   any other N                              "I/O error N: " + strerror(N)
std::string PlatformText(int errnum);

// The system's own message for an errno value (strerror), thread-safe.
std::string SystemMessage(int errnum);

}  // namespace jiami
