// Checked file operations. Inputs are opened read-only; outputs replace their target
// atomically, so a failure never leaves a half-written file in place of a good one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jiami {

// A file opened for reading only. Every failure raises IoError naming the file.
class InputFile {
  public:
    explicit InputFile(std::filesystem::path path);  // ENOENT gives "File not found"
    static InputFile StandardInput();                // fd 0; its Path() is "-"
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

// A new file that takes the place of `target` only when committed. The bytes go to a
// temporary file created exclusively in the target's folder; Commit gives it the old file's
// permission bits (0666 less the umask when there is no old file), flushes it to disk and
// renames it over the target. A symbolic link at the target is replaced, never written
// through. Destroyed without Commit (or when Commit fails), it removes the temporary file and
// the target stays as it was.
class AtomicFile final : public Writer {
  public:
    // Whether Commit flushes the new content to disk before the rename. Only content that is
    // worth nothing after a power failure may skip it (it costs milliseconds of disk latency).
    enum class Flush { ToDisk, No };

    explicit AtomicFile(std::filesystem::path target, Flush flush = Flush::ToDisk);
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
    void Commit();

    const std::filesystem::path& Path() const noexcept override { return target_; }

  private:
    void Put(const std::uint8_t* data, std::size_t size, std::uint64_t offset);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    Flush flush_;
    int fd_ = -1;
    std::atomic<std::uint64_t> end_ = 0;  // the furthest byte written so far
    std::uint64_t writtenBack_ = 0;       // bytes whose writeback has been started (by Write)
    // errno of a failed write: the file is incomplete and never committed
    std::atomic<int> failure_ = 0;
};

// Standard output (fd 1), written with the same checks; Path() is "-".
class StandardOutput final : public Writer {
  public:
    using Writer::Write;
    void Write(const std::uint8_t* data, std::size_t size) override;
    const std::filesystem::path& Path() const noexcept override;
};

// Reads a whole file. Returns nothing, having read no more than `limit` + 1 bytes, when the
// file holds more than `limit` bytes.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t limit);
// The same from an input already open (standard input, say), read from where it stands.
std::optional<std::string> ReadWholeFile(InputFile& in, std::size_t limit);

// Replaces `path` atomically with `bytes`.
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes,
                    AtomicFile::Flush flush = AtomicFile::Flush::ToDisk);

}  // namespace jiami
