#include "commands/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <stdexcept>

#include "commands/errors.h"

namespace jiami {

namespace {

[[noreturn]] void ThrowErrno(const std::filesystem::path& path) {
    throw IoError(errno, path);
}

// Writes all of `data`, going on after short writes and EINTR. A write that stores nothing is
// a full disk; the call that follows a short write reports the real cause (ENOSPC, EFBIG).
void WriteAll(int fd, const std::uint8_t* data, std::size_t size,
              const std::filesystem::path& path) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(path);
        }
        if (n == 0) {
            throw IoError(ENOSPC, path);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The same at an offset, leaving the file's own position alone.
void WriteAllAt(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset,
                const std::filesystem::path& path) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(path);
        }
        if (n == 0) {
            throw IoError(ENOSPC, path);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

// Six characters for a temporary file's name; mkstemp's alphabet.
std::string RandomSuffix() {
    static constexpr char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 rng{std::random_device{}() ^
                                     (static_cast<std::uint64_t>(::getpid()) << 32)};
    std::uniform_int_distribution<int> pick(0, sizeof Alphabet - 2);
    std::string s(6, ' ');
    for (char& c : s) {
        c = Alphabet[pick(rng)];
    }
    return s;
}

// The folder a file lives in; "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

// ---- InputFile ----

InputFile::InputFile(std::filesystem::path path) : fd_(-1), path_(std::move(path)) {
    do {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        ThrowErrno(path_);
    }
    // A folder opens read-only but is no file to read.
    struct stat st;
    int err = ::fstat(fd_, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (err != 0) {
        ::close(fd_);
        fd_ = -1;
        throw IoError(err, path_);
    }
}

InputFile InputFile::StandardInput() {
    // A duplicate, so that closing this file leaves fd 0 open.
    int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        ThrowErrno("-");
    }
    return InputFile(fd, "-");
}

InputFile::InputFile(InputFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

InputFile::~InputFile() {
    if (fd_ >= 0) {
        ::close(fd_);  // read-only: nothing can be lost here
    }
}

std::size_t InputFile::Read(std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd_, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(path_);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t InputFile::ReadAt(std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd_, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(path_);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::optional<std::uint64_t> InputFile::RegularFileSize() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        ThrowErrno(path_);
    }
    if (!S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

// ---- AtomicFile ----

AtomicFile::AtomicFile(std::filesystem::path target, Flush flush)
    : target_(std::move(target)), flush_(flush) {
    std::string name = target_.filename().string();
    if (name.empty() || name == "." || name == "..") {
        throw IoError(EISDIR, target_);
    }
    struct stat st;
    if (::lstat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        throw IoError(EISDIR, target_);
    }
    // Keeps the temporary name within NAME_MAX whatever the target's name.
    if (name.size() > 200) {
        name.resize(200);
    }
    const std::filesystem::path folder = FolderOf(target_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = folder / ("." + name + "." + RandomSuffix());
        // 0666 lets the umask decide the bits of a new file, as for any other program.
        int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = std::move(candidate);
            return;
        }
        if (errno != EEXIST && errno != EINTR) {
            ThrowErrno(target_);
        }
    }
    throw IoError(EEXIST, target_);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

void AtomicFile::Write(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t offset = end_.load();
    Put(data, size, offset);
    // Starts writing large files back to disk while more is written, so that the flush at
    // Commit waits for the last few megabytes only. A hint: its errors show up at the flush.
    const std::uint64_t written = offset + size;
    constexpr std::uint64_t WritebackStep = 8 << 20;
    if (flush_ == Flush::ToDisk && written - writtenBack_ >= WritebackStep) {
        ::sync_file_range(fd_, static_cast<off_t>(writtenBack_),
                          static_cast<off_t>(written - writtenBack_), SYNC_FILE_RANGE_WRITE);
        writtenBack_ = written;
    }
}

void AtomicFile::WriteAt(const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    Put(data, size, offset);
    // Each large piece starts its own way to disk, for the same reason.
    constexpr std::size_t WritebackPiece = 64 << 10;
    if (flush_ == Flush::ToDisk && size >= WritebackPiece) {
        ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(size),
                          SYNC_FILE_RANGE_WRITE);
    }
}

void AtomicFile::Put(const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    if (fd_ < 0) {
        throw IoError(EBADF, target_);
    }
    if (const int failure = failure_.load(); failure != 0) {
        throw IoError(failure, target_);
    }
    try {
        WriteAllAt(fd_, data, size, offset, target_);
    } catch (const IoError& e) {
        failure_.store(e.Errno());  // the file is incomplete: it must never be committed
        throw;
    }
    std::uint64_t end = end_.load();
    while (offset + size > end && !end_.compare_exchange_weak(end, offset + size)) {
    }
}

void AtomicFile::Resize(std::uint64_t size) {
    if (fd_ < 0) {
        throw IoError(EBADF, target_);
    }
    int result;
    do {
        result = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        failure_.store(errno);
        ThrowErrno(target_);
    }
}

void AtomicFile::Commit() {
    if (fd_ < 0) {
        throw IoError(EBADF, target_);
    }
    if (const int failure = failure_.load(); failure != 0) {
        throw IoError(failure, target_);
    }
    // The old file's read, write and execute bits (set-id bits are not carried over to new
    // content); a symbolic link's own bits mean nothing, so a link (replaced, not followed)
    // leaves the new file with the umask's bits.
    struct stat st;
    if (::lstat(target_.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode) && ::fchmod(fd_, st.st_mode & 0777) != 0) {
            ThrowErrno(target_);
        }
    } else if (errno != ENOENT) {
        ThrowErrno(target_);
    }
    if (flush_ == Flush::ToDisk && ::fdatasync(fd_) != 0) {
        ThrowErrno(target_);
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        ThrowErrno(target_);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ThrowErrno(target_);
    }
    temporary_.clear();
}

// ---- Writer ----

void Writer::WriteAt(const std::uint8_t*, std::size_t, std::uint64_t) {
    throw std::logic_error("WriteAt on an output written in order only");
}

void Writer::Resize(std::uint64_t) {
    throw std::logic_error("Resize on an output written in order only");
}

// ---- StandardOutput ----

void StandardOutput::Write(const std::uint8_t* data, std::size_t size) {
    WriteAll(1, data, size, Path());
}

const std::filesystem::path& StandardOutput::Path() const noexcept {
    static const std::filesystem::path dash("-");
    return dash;
}

// ---- whole files ----

std::optional<std::string> ReadWholeFile(InputFile& in, std::size_t limit) {
    std::optional<std::uint64_t> size = in.RegularFileSize();
    if (size && *size > limit) {
        return std::nullopt;
    }
    std::string bytes;
    // Reads one byte past the limit at most: that byte tells a file just over the limit.
    const std::size_t most = limit == SIZE_MAX ? limit : limit + 1;
    std::size_t chunk = size ? static_cast<std::size_t>(*size) + 1 : std::size_t{1} << 16;
    for (;;) {
        std::size_t want = std::min(chunk, most - bytes.size());
        if (want == 0) {
            break;
        }
        std::size_t old = bytes.size();
        bytes.resize(old + want);
        std::size_t got = in.Read(reinterpret_cast<std::uint8_t*>(bytes.data()) + old, want);
        bytes.resize(old + got);
        if (got < want) {
            break;
        }
        chunk = std::max(chunk, bytes.size());
    }
    if (bytes.size() > limit) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t limit) {
    InputFile in(path);
    return ReadWholeFile(in, limit);
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes,
                    AtomicFile::Flush flush) {
    AtomicFile out(path, flush);
    out.Write(bytes);
    out.Commit();
}

}  // namespace jiami
