// SPDX-License-Identifier: MIT
// Checked file operations. Inputs are opened read-only; a regular file that is written is
// replaced atomically, so a failure never leaves a half-written file in place of a good one,
// and other outputs (devices, pipes, open descriptors) are written straight into.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/signals.h"

namespace jiami {

// A file opened for reading only. Every failure raises IoError naming the file.
class InputFile {
  public:
    // What may be read. A file of the drive folder must be a regular file: anything else (a
    // FIFO, a device) is refused with EPERM ("File access denied") without waiting for it.
    enum class Accept { AnyKind, RegularFile };

    // ENOENT gives "File not found"; a folder is EISDIR ("File access denied").
    explicit InputFile(std::filesystem::path path, Accept accept = Accept::AnyKind);
    static InputFile StandardInput();  // fd 0; its Path() is "-"
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    // Reads up to `size` bytes into `data`. Returns fewer only at the end of the input: short
    // reads (pipes, terminals) and EINTR are read on until `size` bytes or the end.
    std::size_t Read(std::uint8_t* data, std::size_t size);
    // Reads up to `size` bytes at `offset` of a regular file, as Read does, leaving the file's
    // own position alone; several threads may read at once. Returns fewer only at its end.
    std::size_t ReadAt(std::uint8_t* data, std::size_t size, std::uint64_t offset);

    // The file's size when it is a regular file; nothing for pipes and terminals.
    std::optional<std::uint64_t> RegularFileSize() const;

    const std::filesystem::path& Path() const noexcept { return path_; }

  private:
    InputFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::filesystem::path path_;
};

// Where transformed bytes go.
class Writer {
  public:
    virtual ~Writer() = default;
    // Writes all `size` bytes or raises IoError; a write that stores fewer bytes than asked is
    // "Disk full".
    virtual void Write(const std::uint8_t* data, std::size_t size) = 0;
    void Write(std::string_view bytes) {
        Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    virtual const std::filesystem::path& Path() const noexcept = 0;

    // Whether WriteAt may be used: a regular file being made, which several threads may fill
    // at offsets of their own. Streams (pipes, devices, standard output) are written in order.
    virtual bool WritesAt() const noexcept { return false; }
    // Writes all `size` bytes at `offset`, as Write does; only where WritesAt() is true.
    virtual void WriteAt(const std::uint8_t* data, std::size_t size, std::uint64_t offset);
    // Sets the size of the file before WriteAt fills it, so that no write has to extend it;
    // only where WritesAt() is true.
    virtual void Resize(std::uint64_t size);
};

// An output that is complete only once committed.
class Output : public Writer {
  public:
    // Makes what was written final: a new file takes its target's place; an output written
    // straight into is closed. Raises IoError when that fails.
    virtual void Commit() = 0;
    // Whether the bytes go to a terminal.
    virtual bool IsTerminal() const noexcept { return false; }
};

// A new file that takes the place of `target` only when committed. The bytes go to an
// anonymous file (O_TMPFILE) in the target's folder where its file system allows one, so that
// nothing at all is left behind by a failure, a kill or a power cut; elsewhere to a hidden
// temporary file ".NAME.XXXXXX" created exclusively beside the target, removed by a failure and
// by the signals HandleTerminationSignals handles. Either is mode 0600 while being written.
// Commit gives it the old file's owner and group (where this process may set them) and its
// permission bits (0666 less the umask when there is no old file), flushes it to disk and
// renames it over the target: a hard link to the old file keeps the old content. A symbolic
// link at the target is replaced, never written through. Destroyed without Commit (or when
// Commit fails), it leaves the target as it was.
class AtomicFile final : public Output {
  public:
    // Whether Commit flushes the new content to disk before the rename. Only content that is
    // worth nothing after a power failure may skip it (it costs milliseconds of disk latency).
    enum class Flush { ToDisk, No };

    explicit AtomicFile(std::filesystem::path target, Flush flush = Flush::ToDisk);
    // The same, with errors naming `shownAs` (the name a user gave, which led to `target`).
    AtomicFile(std::filesystem::path target, Flush flush, std::filesystem::path shownAs);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile() override;

    // Write appends after the furthest byte written so far, by Write or by WriteAt. WriteAt
    // may run on several threads at once, but not beside Write.
    using Writer::Write;
    void Write(const std::uint8_t* data, std::size_t size) override;
    bool WritesAt() const noexcept override { return true; }
    void WriteAt(const std::uint8_t* data, std::size_t size, std::uint64_t offset) override;
    void Resize(std::uint64_t size) override;
    void Commit() override;

    const std::filesystem::path& Path() const noexcept override { return name_; }
    // Whether the new content is an anonymous file (else a hidden named one).
    bool Anonymous() const noexcept { return anonymous_; }

  private:
    void ReleaseCachedTarget(std::uint64_t device, std::uint64_t inode) const;
    void CreateNamedTemporary();
    void SettleAttributes();
    void LinkIn();
    [[noreturn]] void Fail(int errnum);
    void Put(const std::uint8_t* data, std::size_t size, std::uint64_t offset);

    std::filesystem::path target_;     // the file replaced
    std::filesystem::path name_;       // the name errors give
    std::filesystem::path temporary_;  // the new file's name, while it has one
    RemovedOnSignal removal_;          // removes that name if a signal ends the process
    Flush flush_;
    int fd_ = -1;
    bool anonymous_ = false;
    std::atomic<std::uint64_t> end_ = 0;  // the furthest byte written so far
    std::uint64_t writtenBack_ = 0;       // bytes whose writeback has been started (by Write)
    // errno of a failed write: the file is incomplete and never committed
    std::atomic<int> failure_ = 0;
};

// An output written straight into, as it stands: a device, a FIFO, a socket, an open
// descriptor. Nothing is created, truncated or renamed.
class OutputFile final : public Output {
  public:
    // Takes `fd`, open for writing; errors name `path`.
    OutputFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() override;

    using Writer::Write;
    void Write(const std::uint8_t* data, std::size_t size) override;
    void Commit() override;  // closes it, reporting what the close reports
    bool IsTerminal() const noexcept override;
    const std::filesystem::path& Path() const noexcept override { return path_; }

  private:
    int fd_;
    std::filesystem::path path_;
};

// What a symbolic link at an output's name means.
enum class LinkAtName {
    Follow,   // the user named it: its target is the output (jiami-cli's OUT)
    Replace,  // a fixed name: the link is replaced by the new file, never followed
};

// Opens the output `path` names. With LinkAtName::Follow, symbolic links are followed: an open
// descriptor of this process (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written where it
// stands, as standard output is; a device, a FIFO (waiting for its reader) or a socket
// (connected to) is written straight into; a regular file, or none, is replaced by an
// AtomicFile in the folder of the link's target, the links left as they are. With
// LinkAtName::Replace it is always an AtomicFile at `path`. Failures name `path`; an empty
// name is "File not found".
std::unique_ptr<Output> OpenOutput(const std::filesystem::path& path,
                                   LinkAtName links = LinkAtName::Follow);

// Standard output (fd 1), written with the same checks; Path() is "-".
class StandardOutput final : public Writer {
  public:
    using Writer::Write;
    void Write(const std::uint8_t* data, std::size_t size) override;
    const std::filesystem::path& Path() const noexcept override;
};

// Reads a whole file. Returns nothing, having read no more than `limit` + 1 bytes, when the
// file holds more than `limit` bytes; raises OutOfMemoryError naming it when memory runs out.
// With InputFile::Accept::RegularFile anything but a regular file (a FIFO, a device) is refused
// at once, never waited on: what the windows open, and the drive folder's files.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t limit,
                                         InputFile::Accept accept = InputFile::Accept::AnyKind);
// The same from an input already open (standard input, say), read from where it stands.
std::optional<std::string> ReadWholeFile(InputFile& in, std::size_t limit);

// Replaces `path` atomically with `bytes`.
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes,
                    AtomicFile::Flush flush = AtomicFile::Flush::ToDisk);

}  // namespace jiami
