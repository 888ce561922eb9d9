// SPDX-License-Identifier: MIT
// Why the cipher falls, each reason with its figure computed on one key: blocks of one round,
// no key mixing, why position-dependent rounds do not help, and the S-box's quality.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/sbox_tables.h"
#include "cipher/cipher.h"

namespace jiami {

struct KeyWeaknesses {
    // Blocks of one round: a bare substitution of the columns.
    std::vector<int> oneRoundClasses;  // the classes (block index mod 7) whose digit is 0
    double oneRoundShare = 0;          // of all blocks
    int sboxOfZero = 0;                // S[00]: a column of 0 bits becomes this
    // With one round, eight spaces and eight NULs come out as these; unchanged when S[00] = 00.
    Block spacesInOneRound{};
    Block nulsInOneRound{};
    int sboxFixedPoints = 0;  // values S leaves as they are

    // No key mixing: the key only picks S and P, so some blocks are the same under every key
    // and every round count.
    int invariantRoundCounts = 0;  // of 10, at which FF FF .. FF encrypts to itself
    // Bits of the block that P leaves where they are (63 under every key).
    int permutationFixedBits = 0;

    // Position-dependent rounds: each round count r is the first r substitutions of ten.
    std::array<int, ScheduleLength> roundCounts{};
    int distinctRoundCounts = 0;
    int prefixRoundCounts = 0;  // of 10, at which a block's encryption is the 10-round trace's
                                // state after that many substitutions (10 for every key)
    // The key space as counted, and as a search pays for it: seeds x schedules against seeds.
    double keyBits = 0;     // log2(2^32 * 10^7)
    double searchBits = 0;  // log2(2^32): one pass of each seed tries all ten counts

    // The S-box's quality.
    int differentialUniformity = 0;
    int maxLinearBias = 0;
    RandomSboxFigures random;  // uniformly random permutations
};

KeyWeaknesses MeasureWeaknesses(const KeyTables& key, int randomSamples = RandomSboxSamples);

}  // namespace jiami
