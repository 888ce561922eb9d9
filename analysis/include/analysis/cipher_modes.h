// SPDX-License-Identifier: MIT
// The same bytes encrypted three ways, for comparing what each hides: jiami's own, where block
// i gets the round count of index i; one fixed round count for every block; and a chained mode,
// where each block is XORed with the previous ciphertext block (the first with zero) before it
// is encrypted with the round count of its index. The fixed and chained modes exist for this
// comparison only: the file commands always use jiami's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/block_patterns.h"
#include "cipher/cipher.h"

namespace jiami {

enum class CipherMode { Position, Fixed, Chained };

// "position", "fixed" or "chained".
const char* CipherModeName(CipherMode mode) noexcept;
std::optional<CipherMode> ParseCipherMode(std::string_view name) noexcept;

// Encrypts a file's whole blocks in order, in pieces of any number of blocks.
class ModeEncryptor {
  public:
    // `fixedRounds` (1..10) counts only for CipherMode::Fixed; throws std::invalid_argument
    // when it is outside 1..10 there.
    ModeEncryptor(std::shared_ptr<const KeyTables> key, CipherMode mode, int fixedRounds);

    // The next `blockCount` blocks of the file; `out` may be `in`.
    void Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount);

  private:
    std::shared_ptr<const KeyTables> key_;  // the fixed mode's own schedule, or the key's
    CipherMode mode_;
    std::uint64_t nextIndex_ = 0;
    Block previous_{};  // the last ciphertext block, zero before the first
};

struct ModePatterns {
    CipherMode mode = CipherMode::Position;
    int fixedRounds = 0;  // the round count of every block in the fixed mode, else 0
    BlockPatterns plaintext;
    BlockPatterns ciphertext;  // the whole blocks encrypted in the mode
};

// `bytes` encrypted in `mode`: the whole blocks, and a tail of fewer than 8 bytes as it is.
std::string EncryptInMode(std::shared_ptr<const KeyTables> key, const std::string& bytes,
                          CipherMode mode, int fixedRounds);

// The repeated blocks of `bytes` and of `cipher`, its encryption in `mode` (EncryptInMode).
ModePatterns FindModePatterns(const std::string& bytes, const std::string& cipher, CipherMode mode,
                              int fixedRounds);

}  // namespace jiami
