// SPDX-License-Identifier: MIT
// The errors jiami raises. Each keeps apart the file concerned (Path, when there is one), the
// reason (Reason) and any detail after it; each front end catches them in one place and words
// them its own way: jiami-cli as "jiami-cli: FILE: reason", the windows by what(), the message
// as the desktop programs show it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace jiami {

// How the desktop programs' message (what()) names the file.
enum class FileInMessage {
    Apart,   // not at all: the message is the reason alone ("File not found")
    Prefix,  // "<file>: <reason>"
    Quoted,  // "<reason> "<file>". <detail>" ('Cannot open file "xf.txt". No such file ...')
};

class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& reason, std::filesystem::path path = {},
                   FileInMessage naming = FileInMessage::Apart, std::string detail = {});

    const std::filesystem::path& Path() const noexcept { return path_; }
    const std::string& Reason() const noexcept { return reason_; }
    const std::string& Detail() const noexcept { return detail_; }
    FileInMessage Naming() const noexcept { return naming_; }

  private:
    std::filesystem::path path_;
    std::string reason_;
    std::string detail_;
    FileInMessage naming_;
};

// A failed file operation. The reason is the platform's text for the cause (PlatformText),
// unless the operation has a text of its own ("Cannot open file", with the system's message as
// the detail); errno is kept beside it.
class IoError : public Error {
  public:
    IoError(int errnum, std::filesystem::path path);
    IoError(int errnum, std::filesystem::path path, const std::string& reason,
            FileInMessage naming = FileInMessage::Apart, std::string detail = {});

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

// An invalid settings file or value; the reason names the line, the key and what is expected.
class SettingsError : public Error {
  public:
    using Error::Error;
};

// Memory ran out while reading the file `path` (std::bad_alloc): "<path>: Out of memory".
class OutOfMemoryError : public Error {
  public:
    explicit OutOfMemoryError(const std::filesystem::path& path)
        : Error("Out of memory", path, FileInMessage::Prefix) {}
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
