// SPDX-License-Identifier: MIT
// Small helpers for the block stream and command tests: blocks as bytes, the block-by-block
// reference transform, and the tables of the built-in key.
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

// The tables of the built-in key, built once.
inline const KeyTables& DefaultKey() {
    static const std::shared_ptr<const KeyTables> key = BuildKeyTables();
    return *key;
}

// The whole blocks of `in` through EncryptBlock / DecryptBlock one at a time, block i with
// index i: the loop the stream must match.
inline std::string BlockByBlock(const std::string& in, Direction direction,
                                const KeyTables& key = DefaultKey()) {
    std::string out(in.size() / BlockSize * BlockSize, '\0');
    for (std::size_t i = 0; i * BlockSize < out.size(); ++i) {
        const std::uint8_t* from = Bytes(in) + i * BlockSize;
        std::uint8_t* to = Bytes(out) + i * BlockSize;
        if (direction == Direction::Encrypt) {
            EncryptBlock(key, from, to, i);
        } else {
            DecryptBlock(key, from, to, i);
        }
    }
    return out;
}

}  // namespace jiami::test
