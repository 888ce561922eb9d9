// SPDX-License-Identifier: MIT
// Whole files through the block transform, in large chunks, on one or more threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "cipher/cipher.h"
#include "commands/files.h"

namespace jiami {

enum class Direction { Encrypt, Decrypt };

// The processors this process may run on (its affinity mask, as `taskset` sets it), at least 1.
unsigned UsableProcessors();

struct StreamOptions {
    // Threads that transform (0: one per usable processor). Beside them one thread reads the
    // input in order and the calling thread writes the output in order, in large writes; an
    // input of one chunk is done on the calling thread alone.
    unsigned threads = 1;
    std::size_t chunkBytes =
        1 << 20;  // a multiple of 8; memory stays within a few chunks per thread
    // Called on the calling thread after each chunk is written, with the bytes written so far.
    std::function<void(std::uint64_t bytesDone)> progress;
};

struct StreamResult {
    std::uint64_t blocks = 0;  // whole blocks transformed and written
    std::string tail;          // the 0 to 7 bytes after the last whole block, untouched
};

// Transforms every whole 8-byte block of `in` into `out` with the tables of `key`, block i
// (from 0) with index i, at its place in the output (a regular file is read to the size it had
// at the start). The bytes of an incomplete last block are neither transformed nor written:
// they come back in the result. Output is byte for byte what the block-by-block loop gives.
StreamResult TransformStream(InputFile& in, Writer& out, const KeyTables& key, Direction direction,
                             const StreamOptions& options = {});

// "<n> bytes at the end are not a whole 8-byte block and were not decrypted".
std::string TrailingBytesMessage(std::size_t count);

// The desktop program's block stream: `inputPath` (which must exist; it is opened before the
// output is touched) into `outputPath`, replaced atomically. `loopEnded` runs when the block
// loop has ended, before the output is committed.
//   Encrypt: an incomplete last block of n bytes is transformed together with the last 8 - n
//            bytes of the previous block's result (zeros when there is none) and its first n
//            bytes written, so the output has the input's length.
//   Decrypt: the whole blocks are written and committed; then DataError is raised, saying how
//            many trailing bytes were not a whole block (they are not written). `loopEnded`
//            runs before that commit, as the loop has ended.
// `options` chooses the threads, the chunk size and a progress callback, as for TransformStream.
void BlockStream(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                 const KeyTables& key, Direction direction,
                 const std::function<void()>& loopEnded = {}, const StreamOptions& options = {});

}  // namespace jiami
