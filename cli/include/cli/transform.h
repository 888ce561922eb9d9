// SPDX-License-Identifier: MIT
// The work behind `jiami-cli encrypt` and `decrypt`: a reader through the cipher into a writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "commands/block_stream.h"
#include "commands/files.h"

namespace jiami {

// Options for `threads` threads (0: one per usable processor) whose chunks together stay within a
// fixed budget of memory, so that peak memory does not grow with the machine's cores.
StreamOptions BoundedStreamOptions(unsigned threads);

// The message for an input of `length` bytes that is not whole blocks and may not be padded.
std::string NotWholeBlocksMessage(std::uint64_t length);

// Encrypts all of `in` into `out` with the tables of `key`, block i with index i. With `pad`, 1 to
// 8 spaces are appended first to make whole blocks (8 when the length is already a multiple of 8),
// as the desktop program's Encrypt pads "xf.txt"; without it, an input that is not whole blocks
// raises DataError once its end shows it, and `out` must then not be committed. `options.progress`
// sees the bytes written so far.
void EncryptStream(InputFile& in, Writer& out, const KeyTables& key, bool pad,
                   const StreamOptions& options);

// Decrypts the whole blocks of `in` into `out`. Returns how many bytes after the last whole
// block were neither decrypted nor written (0 to 7).
std::size_t DecryptStream(InputFile& in, Writer& out, const KeyTables& key,
                          const StreamOptions& options);

// The error for those trailing bytes, raised once the whole blocks are safely out.
[[noreturn]] void RaiseTrailingBytes(const InputFile& in, std::size_t trailing);

}  // namespace jiami
