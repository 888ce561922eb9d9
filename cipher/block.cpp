// SPDX-License-Identifier: MIT
// One block through the network: n substitutions with a permutation between each two.
// Each round writes the second buffer from the first and the first from the second.
#include <cstring>

#include "cipher/cipher.h"

namespace jiami {

void EncryptBlock(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                  std::uint64_t blockIndex) {
    std::uint8_t first[BlockSize];
    std::uint8_t second[BlockSize];
    std::memcpy(first, in, BlockSize);
    ColumnSubstitute(key, first, second);
    for (int round = 1; round < key.RoundCount(blockIndex); ++round) {
        PermuteBits(key, second, first);
        ColumnSubstitute(key, first, second);
    }
    std::memcpy(out, second, BlockSize);
}

void DecryptBlock(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                  std::uint64_t blockIndex) {
    std::uint8_t first[BlockSize];
    std::uint8_t second[BlockSize];
    std::memcpy(first, in, BlockSize);
    ColumnSubstituteInverse(key, first, second);
    for (int round = 1; round < key.RoundCount(blockIndex); ++round) {
        PermuteBitsInverse(key, second, first);
        ColumnSubstituteInverse(key, first, second);
    }
    std::memcpy(out, second, BlockSize);
}

}  // namespace jiami
