// SPDX-License-Identifier: MIT
// The key's tables read off chosen plaintext, whatever the size of the seed that drew them.
//
// There is no key mixing: the key only picks S and P. A block whose class has schedule digit 0
// gets one round, a bare column substitution, so 32 such blocks whose columns hold every value
// 0..255 once read S off whole. With S known, a block of two rounds gives P: S^-1 of its
// ciphertext is P of S of its plaintext. With S and P, each other class's digit is the round
// count that turns its blocks into their ciphertext. The attacker does not know which class has
// one round, so the chosen plaintext covers every value in every class.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/key_search.h"
#include "analysis/sbox_tables.h"
#include "cipher/cipher.h"

namespace jiami {

// The chosen plaintext's blocks for each class: 32 that put every column value in one column
// once, then a few more of scattered bits for reading P.
inline constexpr std::size_t ValueBlocksPerClass = 32;
inline constexpr std::size_t ScatterBlocksPerClass = 16;
inline constexpr std::size_t ChosenBlocksPerClass = ValueBlocksPerClass + ScatterBlocksPerClass;

// ScheduleLength * ChosenBlocksPerClass blocks from block 0 on: block 7k + c is the k-th block
// of class c. The k-th value block of a class holds 8k + c' in column c'.
std::vector<std::uint8_t> ChosenPlaintext();

// Output bit j takes input bit permutation[j].
using BitPermutationTable = std::array<int, 64>;

struct TableAttackResult {
    std::optional<ByteSubstitution> sbox;
    std::optional<BitPermutationTable> permutation;
    // Each digit decided; UnknownDigit where no block of the class could decide it.
    std::array<int, ScheduleLength> schedule{};
    std::array<std::size_t, ScheduleLength> blocksPerClass{};  // whole blocks of each class used
    int sboxClass = -1;                                        // the class of one round that gave S
    int permutationClass = -1;  // the class of two rounds that gave P
    // Empty when everything was read; otherwise for people, what stopped the attack and why.
    std::string bound;
};

// Reads S, P and the schedule off `plaintext` and the `ciphertext` it became from block 0 on,
// using the whole blocks that both hold. Throws std::invalid_argument when the two share no
// whole block.
TableAttackResult ReadTablesOffChosenText(std::span<const std::uint8_t> plaintext,
                                          std::span<const std::uint8_t> ciphertext);

// `rounds` substitutions of `block` (as a word, byte 0 low) with `permutation` between each two.
std::uint64_t EncryptWithTables(const ByteSubstitution& sbox,
                                const BitPermutationTable& permutation, std::uint64_t block,
                                int rounds);

}  // namespace jiami
