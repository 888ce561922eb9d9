// SPDX-License-Identifier: MIT
// One block through the network: n substitutions with a permutation between each two.
// Each round writes the second buffer from the first and the first from the second.
#include <cstring>

#include "cipher/cipher.h"

namespace jiami {

void EncryptBlock(const std::uint8_t* in, std::uint8_t* out, std::uint64_t blockIndex) {
    std::uint8_t first[8];
    std::uint8_t second[8];
    std::memcpy(first, in, 8);
    ColumnSubstitute(first, second);
    for (int round = 1; round < RoundCount(blockIndex); ++round) {
        PermuteBits(second, first);
        ColumnSubstitute(first, second);
    }
    std::memcpy(out, second, 8);
}

void DecryptBlock(const std::uint8_t* in, std::uint8_t* out, std::uint64_t blockIndex) {
    std::uint8_t first[8];
    std::uint8_t second[8];
    std::memcpy(first, in, 8);
    ColumnSubstituteInverse(first, second);
    for (int round = 1; round < RoundCount(blockIndex); ++round) {
        PermuteBitsInverse(second, first);
        ColumnSubstituteInverse(first, second);
    }
    std::memcpy(out, second, 8);
}

void EncryptBlock(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                  std::uint64_t blockIndex) {
    std::uint8_t first[8];
    std::uint8_t second[8];
    std::memcpy(first, in, 8);
    ColumnSubstitute(key, first, second);
    for (int round = 1; round < key.RoundCount(blockIndex); ++round) {
        PermuteBits(key, second, first);
        ColumnSubstitute(key, first, second);
    }
    std::memcpy(out, second, 8);
}

void DecryptBlock(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                  std::uint64_t blockIndex) {
    std::uint8_t first[8];
    std::uint8_t second[8];
    std::memcpy(first, in, 8);
    ColumnSubstituteInverse(key, first, second);
    for (int round = 1; round < key.RoundCount(blockIndex); ++round) {
        PermuteBitsInverse(key, second, first);
        ColumnSubstituteInverse(key, first, second);
    }
    std::memcpy(out, second, 8);
}

}  // namespace jiami
