// SPDX-License-Identifier: MIT
#include "commands/files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <stdexcept>

#include "commands/errors.h"

namespace jiami {

namespace {

[[noreturn]] void ThrowErrno(const std::filesystem::path& path) {
    throw IoError(errno, path);
}

// Writes all `size` bytes, going on after short writes and EINTR; `writeSome(done)` writes
// once more after the first `done` bytes. A write that stores nothing is a full disk; the call
// that follows a short write reports the real cause (ENOSPC, EFBIG).
template <typename WriteSome>
void WriteFully(std::size_t size, const std::filesystem::path& path, WriteSome writeSome) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = writeSome(done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(path);
        }
        if (n == 0) {
            throw IoError(ENOSPC, path);
        }
        done += static_cast<std::size_t>(n);
    }
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t size,
              const std::filesystem::path& path) {
    WriteFully(size, path, [&](std::size_t done) { return ::write(fd, data + done, size - done); });
}

// The same at an offset, leaving the file's own position alone.
void WriteAllAt(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset,
                const std::filesystem::path& path) {
    WriteFully(size, path, [&](std::size_t done) {
        return ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
    });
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

// A fresh hidden name beside `target`: ".NAME.XXXXXX", within NAME_MAX whatever the name.
std::filesystem::path TemporaryName(const std::filesystem::path& target) {
    std::string name = target.filename().string();
    if (name.size() > 200) {
        name.resize(200);
    }
    return FolderOf(target) / ("." + name + "." + RandomSuffix());
}

// The process's umask: from /proc without touching it, which other threads might see;
// only where /proc tells nothing is it set and put back.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Gives the new file `fd` the old file's owner and group, where this process may: root may
// give both, an owner only a group it belongs to; otherwise the new file stays this process's.
void KeepOwner(int fd, const struct stat& old) {
    struct stat now;
    if (::fstat(fd, &now) != 0 || (now.st_uid == old.st_uid && now.st_gid == old.st_gid)) {
        return;
    }
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        return;  // not allowed: the replaced file is this process's own, as any new file
    }
}

// Gives the anonymous file `fd` the name `name`; false with errno when that fails. Linking by
// descriptor alone needs a recent kernel or privileges; /proc/self/fd serves otherwise.
bool LinkAnonymous(int fd, const std::filesystem::path& name) {
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Reads on until `size` bytes are done or the input ends: short reads (pipes, terminals) and
// EINTR do not end it. `readSome(done)` reads once more after the first `done` bytes.
template <typename ReadSome>
std::size_t ReadFully(std::size_t size, const std::filesystem::path& path, ReadSome readSome) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = readSome(done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(path);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Lets a pipe hold 1 MiB (the most an unprivileged process may ask for by default) where it
// holds less, so that a writer of large chunks and the reader at the other end trade large
// pieces, not 64 KiB ones. Where that is refused, the pipe stays as it was.
void WidenPipe(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        return;
    }
    constexpr int Wide = 1 << 20;
    const int now = ::fcntl(fd, F_GETPIPE_SZ);
    if (now >= 0 && now < Wide) {
        ::fcntl(fd, F_SETPIPE_SZ, Wide);
    }
}

}  // namespace

// ---- InputFile ----

InputFile::InputFile(std::filesystem::path path, Accept accept) : fd_(-1), path_(std::move(path)) {
    // A FIFO would block the open until a writer comes: only a regular file may, and it never
    // blocks.
    const int nonBlocking = accept == Accept::RegularFile ? O_NONBLOCK : 0;
    do {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | nonBlocking);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        // A socket, or a device without its driver, opens as nothing at all.
        const bool noFile = errno == ENXIO || errno == ENODEV;
        throw IoError(noFile && accept == Accept::RegularFile ? EPERM : errno, path_);
    }
    // A folder opens read-only but is no file to read.
    struct stat st;
    int err = ::fstat(fd_, &st) != 0                                  ? errno
              : S_ISDIR(st.st_mode)                                   ? EISDIR
              : accept == Accept::RegularFile && !S_ISREG(st.st_mode) ? EPERM
                                                                      : 0;
    if (err == 0 && nonBlocking != 0) {
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            err = errno;
        }
    }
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
    WidenPipe(fd);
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
    return ReadFully(size, path_,
                     [&](std::size_t done) { return ::read(fd_, data + done, size - done); });
}

std::size_t InputFile::ReadAt(std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    return ReadFully(size, path_, [&](std::size_t done) {
        return ::pread(fd_, data + done, size - done, static_cast<off_t>(offset + done));
    });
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

// ---- Writer ----

void Writer::WriteAt(const std::uint8_t*, std::size_t, std::uint64_t) {
    throw std::logic_error("WriteAt on an output written in order only");
}

void Writer::Resize(std::uint64_t) {
    throw std::logic_error("Resize on an output written in order only");
}

// ---- AtomicFile ----

AtomicFile::AtomicFile(std::filesystem::path target, Flush flush)
    : AtomicFile(target, flush, target) {}

AtomicFile::AtomicFile(std::filesystem::path target, Flush flush, std::filesystem::path shownAs)
    : target_(std::move(target)), name_(std::move(shownAs)), flush_(flush) {
    if (target_.empty()) {
        Fail(ENOENT);
    }
    const std::string name = target_.filename().string();
    if (name.empty() || name == "." || name == "..") {
        Fail(EISDIR);
    }
    struct stat st;
    if (::lstat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            Fail(EISDIR);
        }
        if (S_ISREG(st.st_mode)) {
            ReleaseCachedTarget(st.st_dev, st.st_ino);
        }
    }
    // An anonymous file is linked in through /proc/self/fd where the kernel does not link it
    // by descriptor alone; without /proc, a named file is the safer choice.
    int fd = ::open(FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 && ::access("/proc/self/fd", X_OK) == 0) {
        fd_ = fd;
        anonymous_ = true;
        return;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    // The file system has no anonymous files (EOPNOTSUPP), or the folder cannot be used at
    // all: the named file then gives the error.
    CreateNamedTemporary();
}

// The file being replaced keeps its cached pages until the rename, though nothing reads them
// after it; written back already, they are let go now, so that the new file's pages can take
// their place in memory instead of memory not touched for a while (which a virtual machine's
// host may have to hand back first: writing 2 GiB over a cached 2 GiB file measured two to six
// times as long, nearly all of it the kernel's copy into fresh pages). Only the cache: the
// file itself is unchanged until the rename.
// `device` and `inode` are those of the regular file lstat found at the target: only that one
// is let go.
void AtomicFile::ReleaseCachedTarget(std::uint64_t device, std::uint64_t inode) const {
    const int fd =
        ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device && st.st_ino == inode) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    }
    ::close(fd);
}

void AtomicFile::CreateNamedTemporary() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = TemporaryName(target_);
        // Held before it exists, so that no moment is left in which a signal would leave it.
        removal_.Hold(candidate);
        // 0600 while incomplete: a half-written decrypt is nobody else's to read.
        int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = std::move(candidate);
            return;
        }
        removal_.Release();
        if (errno != EEXIST && errno != EINTR) {
            ThrowErrno(name_);
        }
    }
    Fail(EEXIST);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) {
        ::close(fd_);  // an anonymous file that was never linked in is gone with it
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

void AtomicFile::Fail(int errnum) {
    throw IoError(errnum, name_);
}

void AtomicFile::Write(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t offset = end_.load();
    Put(data, size, offset);
    // Starts writing large files back to disk while more is written, so that the flush at
    // Commit waits for the last few megabytes only. A hint: its errors show up at the flush.
    const std::uint64_t written = offset + size;
    constexpr std::uint64_t WritebackStep = 8 << 20;
    if (written - writtenBack_ >= WritebackStep) {
        ::sync_file_range(fd_, static_cast<off_t>(writtenBack_),
                          static_cast<off_t>(written - writtenBack_), SYNC_FILE_RANGE_WRITE);
        writtenBack_ = written;
    }
}

void AtomicFile::WriteAt(const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    Put(data, size, offset);
    // Each large piece starts its own way to disk, for the same reason.
    constexpr std::size_t WritebackPiece = 64 << 10;
    if (size >= WritebackPiece) {
        ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(size),
                          SYNC_FILE_RANGE_WRITE);
    }
}

// Writes at `offset`, leaving the file's own position alone, and moves the furthest byte
// written on.
void AtomicFile::Put(const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    if (fd_ < 0) {
        Fail(EBADF);
    }
    if (const int failure = failure_.load(); failure != 0) {
        Fail(failure);
    }
    try {
        WriteAllAt(fd_, data, size, offset, name_);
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
        Fail(EBADF);
    }
    int result;
    do {
        result = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int err = errno;
        failure_.store(err);
        Fail(err);
    }
}

// The old file's owner, group and read, write and execute bits (set-id bits are not carried
// over to new content). A symbolic link's own bits mean nothing, so a link (replaced, not
// followed) leaves the new file with the umask's bits, as a new file.
void AtomicFile::SettleAttributes() {
    struct stat old;
    mode_t mode;
    if (::lstat(target_.c_str(), &old) == 0) {
        const bool regular = S_ISREG(old.st_mode);
        if (regular) {
            KeepOwner(fd_, old);
        }
        mode = regular ? old.st_mode & 0777 : 0666 & ~CurrentUmask();
    } else if (errno == ENOENT) {
        mode = 0666 & ~CurrentUmask();
    } else {
        ThrowErrno(name_);
    }
    if (::fchmod(fd_, mode) != 0) {
        ThrowErrno(name_);
    }
}

// Gives the anonymous file a name: the target's own when there is no target (so that nothing
// else ever appears), else a hidden one to rename from.
void AtomicFile::LinkIn() {
    struct stat st;
    if (::lstat(target_.c_str(), &st) != 0 && errno == ENOENT) {
        if (LinkAnonymous(fd_, target_)) {
            return;
        }
        if (errno != EEXIST) {
            ThrowErrno(name_);
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = TemporaryName(target_);
        removal_.Hold(candidate);  // before the name exists, as for a named temporary file
        if (LinkAnonymous(fd_, candidate)) {
            temporary_ = std::move(candidate);
            return;
        }
        removal_.Release();
        if (errno != EEXIST) {
            ThrowErrno(name_);
        }
    }
    Fail(EEXIST);
}

void AtomicFile::Commit() {
    if (fd_ < 0) {
        Fail(EBADF);
    }
    if (const int failure = failure_.load(); failure != 0) {
        Fail(failure);
    }
    SettleAttributes();
    if (flush_ == Flush::ToDisk && ::fdatasync(fd_) != 0) {
        ThrowErrno(name_);
    }
    bool linkedAtTarget = false;
    if (anonymous_) {
        LinkIn();
        linkedAtTarget = temporary_.empty();
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        const int err = errno;
        if (linkedAtTarget) {
            ::unlink(target_.c_str());  // there was none: there is none again
        }
        Fail(err);
    }
    if (linkedAtTarget) {
        return;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ThrowErrno(name_);
    }
    removal_.Release();
    temporary_.clear();
}

// ---- OutputFile ----

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void OutputFile::Write(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0) {
        throw IoError(EBADF, path_);
    }
    WriteAll(fd_, data, size, path_);
}

bool OutputFile::IsTerminal() const noexcept {
    return ::isatty(fd_) == 1;
}

void OutputFile::Commit() {
    if (fd_ < 0) {
        throw IoError(EBADF, path_);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        ThrowErrno(path_);
    }
}

// ---- OpenOutput ----

namespace {

// The descriptor that `path` names when it is an entry of this process's descriptor folder
// (/proc/self/fd, which /dev/fd and /dev/stdout lead to).
std::optional<int> DescriptorNamed(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (name.empty() || name.size() > 9 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    struct stat folder;
    struct stat own;
    if (::stat(FolderOf(path).c_str(), &folder) != 0 || ::stat("/proc/self/fd", &own) != 0 ||
        folder.st_dev != own.st_dev || folder.st_ino != own.st_ino) {
        return std::nullopt;
    }
    return std::stoi(name);
}

struct FollowedName {
    std::optional<int> descriptor;  // an open descriptor of this process
    std::filesystem::path path;     // else the name at the end of the links
};

// Follows the symbolic links at `given`, one by one, so that an open descriptor shows as
// such on the way (its own link leads to a pipe or a deleted file, not to a name to replace).
FollowedName FollowLinks(const std::filesystem::path& given) {
    std::filesystem::path path = given;
    for (int hops = 0;; ++hops) {
        if (std::optional<int> fd = DescriptorNamed(path)) {
            return {fd, path};
        }
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return {std::nullopt, path};  // whatever is wrong with it shows when it is opened
        }
        if (hops == 40) {
            throw IoError(ELOOP, given);
        }
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) {
            throw IoError(ec.value(), given);
        }
        path = target.is_absolute() ? target : FolderOf(path) / target;
    }
}

// This process's open descriptor `n`, duplicated so that its position and its O_APPEND (a
// shell's >>) are kept, as for standard output.
std::unique_ptr<Output> OpenDescriptor(int n, const std::filesystem::path& path) {
    const int flags = ::fcntl(n, F_GETFL);
    if (flags < 0) {
        throw IoError(ENOENT, path);  // no such descriptor: nothing by that name
    }
    if ((flags & O_ACCMODE) == O_RDONLY) {
        throw IoError(EACCES, path);
    }
    const int fd = ::fcntl(n, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        ThrowErrno(path);
    }
    WidenPipe(fd);
    return std::make_unique<OutputFile>(fd, path);
}

// A connection to the listening socket at `path`; -1 with errno when there is none.
int ConnectSocket(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// `path` opened for writing as it stands (a FIFO waits here for its reader, as for a shell's
// redirection); -1 with errno when that fails.
int OpenStraight(const std::filesystem::path& path, const struct stat& st) {
    if (S_ISSOCK(st.st_mode)) {
        return ConnectSocket(path);
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::unique_ptr<Output> OpenOutput(const std::filesystem::path& path, LinkAtName links) {
    if (links == LinkAtName::Replace) {
        return std::make_unique<AtomicFile>(path);
    }
    if (path.empty()) {
        throw IoError(ENOENT, path);
    }
    const FollowedName followed = FollowLinks(path);
    if (followed.descriptor) {
        return OpenDescriptor(*followed.descriptor, path);
    }
    struct stat st;
    if (::stat(followed.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        const int fd = OpenStraight(followed.path, st);
        if (fd < 0) {
            ThrowErrno(path);
        }
        struct stat opened;
        if (::fstat(fd, &opened) == 0 && !S_ISREG(opened.st_mode)) {
            WidenPipe(fd);
            return std::make_unique<OutputFile>(fd, path);
        }
        ::close(fd);  // a regular file took its place meanwhile: replaced as one, below
    }
    return std::make_unique<AtomicFile>(followed.path, AtomicFile::Flush::ToDisk, path);
}

// ---- StandardOutput ----

void StandardOutput::Write(const std::uint8_t* data, std::size_t size) {
    static const bool widened = (WidenPipe(1), true);
    (void)widened;
    WriteAll(1, data, size, Path());
}

const std::filesystem::path& StandardOutput::Path() const noexcept {
    static const std::filesystem::path dash("-");
    return dash;
}

// ---- whole files ----

namespace {

std::optional<std::string> ReadAllOf(InputFile& in, std::size_t limit) {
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

}  // namespace

std::optional<std::string> ReadWholeFile(InputFile& in, std::size_t limit) {
    try {
        return ReadAllOf(in, limit);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError(in.Path());
    }
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t limit,
                                         InputFile::Accept accept) {
    InputFile in(path, accept);
    return ReadWholeFile(in, limit);
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes,
                    AtomicFile::Flush flush) {
    AtomicFile out(path, flush);
    out.Write(bytes);
    out.Commit();
}

}  // namespace jiami
