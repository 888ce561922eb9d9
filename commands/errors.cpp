// SPDX-License-Identifier: MIT
#include "commands/errors.h"

#include <cerrno>
#include <cstring>

namespace jiami {

namespace {

// strerror_r comes in two flavours; each overload takes what one of them returns.
[[maybe_unused]] std::string FromStrerror(int result, const char* buffer, int errnum) {
    if (result != 0) {
        // A nonzero result means the lookup failed, so the text is built from the number and the
        // buffer is not read.
        return "Unknown error " + std::to_string(errnum);
    }
    return buffer;
}

// The returned text may be a constant string with the buffer left untouched, so only the pointer
// counts.
[[maybe_unused]] std::string FromStrerror(const char* result, const char*, int) {
    return result;
}

// With reason "Disk full" and path "/d/a", Prefix gives "/d/a: Disk full" and Quoted gives "Disk
// full "/d/a"." followed by the detail. Apart returns the reason alone, leaving out both path and
// detail.
std::string Message(const std::string& reason, const std::filesystem::path& path,
                    FileInMessage naming, const std::string& detail) {
    switch (naming) {
        case FileInMessage::Prefix:
            return path.string() + ": " + reason;
        case FileInMessage::Quoted:
            return reason + " \"" + path.string() + "\". " + detail;
        case FileInMessage::Apart:
            break;
    }
    return reason;
}

}  // namespace

// The base class is initialized before the members, so Message reads path and detail while they
// are still intact; only afterwards are they moved into the fields.
Error::Error(const std::string& reason, std::filesystem::path path, FileInMessage naming,
             std::string detail)
    : std::runtime_error(Message(reason, path, naming, detail)),
      path_(std::move(path)),
      reason_(reason),
      detail_(std::move(detail)),
      naming_(naming) {}

IoError::IoError(int errnum, std::filesystem::path path)
    : Error(PlatformText(errnum), std::move(path)), errno_(errnum) {}

IoError::IoError(int errnum, std::filesystem::path path, const std::string& reason,
                 FileInMessage naming, std::string detail)
    : Error(reason, std::move(path), naming, std::move(detail)), errno_(errnum) {}

// Several errno values share one text, so callers that must tell them apart need the number
// itself. Unlisted ones keep it in the text: EIO, 5 on Linux, gives "I/O error 5: " and the
// system's wording.
std::string PlatformText(int errnum) {
    switch (errnum) {
        case ENOENT:
            return "File not found";
        case ENOTDIR:
        case ENAMETOOLONG:
        case EINVAL:
            return "Invalid filename";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return "File access denied";
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "Disk full";
        default:
            return "I/O error " + std::to_string(errnum) + ": " + SystemMessage(errnum);
    }
}

std::string SystemMessage(int errnum) {
    char buffer[256] = {};
    // The return type of strerror_r, int or char*, selects the overload at compile time, without a
    // platform check.
    return FromStrerror(strerror_r(errnum, buffer, sizeof buffer), buffer, errnum);
}

}  // namespace jiami
