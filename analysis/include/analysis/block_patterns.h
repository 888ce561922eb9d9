// SPDX-License-Identifier: MIT
// What a ciphertext gives away: blocks that repeat an earlier block, and how far apart.
// Equal plaintext blocks whose indices differ by a multiple of 7 encrypt to equal blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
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

// Takes a file in pieces of any size. Keeps 16 bytes per block until the result is asked for;
// one finder belongs to one thread.
class BlockPatternFinder {
  public:
    void Add(const std::uint8_t* data, std::size_t size);
    BlockPatterns Result() const;

  private:
    // (block, index) for every whole block; sorted when the result is asked for.
    mutable std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks_;
    Block partial_{};
    std::size_t partialSize_ = 0;
};

BlockPatterns FindBlockPatterns(const std::uint8_t* data, std::size_t size);

}  // namespace jiami
