// SPDX-License-Identifier: MIT
// What a ciphertext gives away: blocks that repeat an earlier block, and how far apart.
// Equal plaintext blocks whose indices differ by a multiple of 7 encrypt to equal blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "cipher/cipher.h"

namespace jiami {

struct BlockPatterns {
    std::uint64_t blocks = 0;          // whole 8-byte blocks
    std::uint64_t trailingBytes = 0;   // 0..7 bytes after the last whole block
    std::uint64_t distinctBlocks = 0;  // different block values
    std::uint64_t repeatedBlocks = 0;  // blocks equal to an earlier block
    // Distance (in blocks) from each repeated block back to the nearest earlier equal block,
    // and how many repeated blocks have that distance.
    std::map<std::uint64_t, std::uint64_t> distances;
};

// How much a BlockPatternFinder keeps in memory, in records of 16 bytes (tests make them small).
struct BlockPatternLimits {
    // Kept in memory before they go to temporary files: 64 MiB, and as much again to sort.
    std::size_t inMemoryRecords = std::size_t{4} << 20;
    // Loaded at once, over all threads, to be sorted: 144 MiB. A part of the temporary files
    // larger than half of that is split again by more of the block's bits.
    std::size_t loadedRecords = std::size_t{9} << 20;
    // Parts of this many records or more are spread by 16 bits of the block first.
    std::size_t spreadRecords = std::size_t{1} << 18;
    // Written to the temporary files at once (4 MiB), sorted by part on one of two threads;
    // up to 8 such batches are in memory at once.
    std::size_t batchRecords = std::size_t{1} << 18;
    // Threads that sort the temporary files' parts; 0: one per processor.
    unsigned threads = 0;
};

// Where a BlockPatternFinder keeps the records that do not fit in memory. Making files that no
// other user can open is the system's business, so the caller gives the folder.
class TemporaryFiles {
  public:
    virtual ~TemporaryFiles() = default;
    // A new empty file open for reading and writing, with no name and never readable by another
    // user; its descriptor, closed by the finder. Raises when none can be made.
    virtual int Create() = 0;
    // Called before `bytes` more are written to the files (on any thread); raises when they
    // would leave the folder's file system too little room for everyone else.
    virtual void Claim(std::uint64_t bytes) = 0;
    // The folder, which errors in writing or reading the files name.
    virtual const std::filesystem::path& Folder() const noexcept = 0;
};

// A temporary file of a BlockPatternFinder that could not be written or read back: code() holds
// the errno value, Path() the temporary folder (the file itself has no name). what() is the
// folder, then the system's message.
class BlockPatternsFileError : public std::system_error {
  public:
    BlockPatternsFileError(int errnum, const std::filesystem::path& path)
        : std::system_error(errnum, std::generic_category(), path.string()), path_(path) {}

    const std::filesystem::path& Path() const noexcept { return path_; }

  private:
    std::filesystem::path path_;
};

// Takes a file in pieces of any size; one finder belongs to one thread. It keeps 16 bytes per
// block, in memory up to 4 Mi blocks (a 32 MiB file) and beyond that in the temporary files
// `files` makes, spread by block value so that each part can be sorted on its own: two threads
// of its own write them, and Result sorts them on every processor. The files go as they are
// counted. Its memory stays under 300 MiB for any file size; the temporary files hold twice the
// file's size. Without `files` every record stays in memory. A finder that used temporary files
// gives its Result once (std::logic_error after).
class BlockPatternFinder {
  public:
    explicit BlockPatternFinder(const BlockPatternLimits& limits = {},
                                std::shared_ptr<TemporaryFiles> files = nullptr);
    BlockPatternFinder(BlockPatternFinder&&) noexcept;
    BlockPatternFinder& operator=(BlockPatternFinder&&) noexcept;
    ~BlockPatternFinder();

    // Add and Result raise BlockPatternsFileError when a temporary file cannot be written or
    // read, what `files` raises, and std::bad_alloc when memory runs out.
    void Add(const std::uint8_t* data, std::size_t size);
    BlockPatterns Result() const;

    // A block as it is kept: its value mixed by a bijection (equal keys are equal blocks, and
    // the key's bits are spread evenly whatever the text), and its index.
    struct Record {
        std::uint64_t key;
        std::uint64_t index;
    };
    class Spill;  // the temporary files

  private:
    void Keep(std::uint64_t word);

    BlockPatternLimits limits_;
    std::shared_ptr<TemporaryFiles> files_;
    mutable std::vector<Record> records_;  // while they fit in memory
    std::unique_ptr<Spill> spill_;         // after
    std::uint64_t blocks_ = 0;
    Block partial_{};
    std::size_t partialSize_ = 0;
};

// The patterns of bytes in memory; their records stay in memory too.
BlockPatterns FindBlockPatterns(const std::uint8_t* data, std::size_t size);

}  // namespace jiami
