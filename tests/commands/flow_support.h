// Small helpers for the block stream and command tests: blocks as bytes, the block-by-block
// reference transform, and the key's tables built as the programs build them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/cipher.h"
#include "commands/block_stream.h"
#include "commands/commands.h"
#include "commands/text_buffer.h"
#include "support/test_files.h"

namespace jiami::test {

inline const std::uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}
inline std::uint8_t* Bytes(std::string& s) {
    return reinterpret_cast<std::uint8_t*>(s.data());
}

// The whole blocks of `in` through EncryptBlock / DecryptBlock one at a time, block i with
// index i: the loop the stream must match.
inline std::string BlockByBlock(const std::string& in, Direction direction) {
    std::string out(in.size() / BlockSize * BlockSize, '\0');
    for (std::size_t i = 0; i * BlockSize < out.size(); ++i) {
        const std::uint8_t* from = Bytes(in) + i * BlockSize;
        std::uint8_t* to = Bytes(out) + i * BlockSize;
        if (direction == Direction::Encrypt) {
            EncryptBlock(from, to, i);
        } else {
            DecryptBlock(from, to, i);
        }
    }
    return out;
}

// Builds the process's tables for `key` the way the programs do, so that the commands' record
// of the key built stays true.
inline void UseKey(const CipherKey& key = CipherKey{}) {
    TempFolder scratch;
    TextBuffer textBuffer;
    StartupPreparation(textBuffer, scratch.Path(), key);
}

}  // namespace jiami::test
