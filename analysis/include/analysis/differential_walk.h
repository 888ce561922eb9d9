// SPDX-License-Identifier: MIT
// A differential walk: an input difference (the XOR of two blocks) followed through the rounds
// with the probabilities of the S-box's difference table, then measured on pairs of blocks that
// the cipher itself encrypts.
//
// A round's substitution acts on each column alone, so the chance that the column differences
// a_c leave as b_c is the product of ddt[a_c][b_c] / 256 over the columns whose difference is
// not 0; the permutation then moves the difference's bits as it moves any bits. A trail is one
// output difference chosen for each round; its probability, the product over its rounds, is
// what a pair of random blocks with the input difference follows it with, if the rounds acted
// independently. The measured figure counts the pairs whose ciphertexts after that many rounds
// differ by the trail's difference: other trails that end there add to it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/sbox_tables.h"
#include "cipher/cipher.h"

namespace jiami {

struct DifferentialColumn {
    int in = 0;     // the column's difference before the substitution
    int out = 0;    // and after it, in the trail
    int count = 0;  // ddt[in][out]: out of 256
};

struct DifferentialRound {
    int round = 0;                       // 1 .. rounds
    std::uint64_t inputDifference = 0;   // entering the round's substitution
    std::uint64_t outputDifference = 0;  // leaving it (the ciphertext's, after `round` rounds)
    std::array<DifferentialColumn, BlockSize> columns{};
    double predicted = 0;  // the trail's probability over rounds 1 .. round
    double measured = 0;   // the share of pairs whose ciphertexts differ so after `round` rounds
    std::uint64_t pairs = 0;
    std::uint64_t followed = 0;  // those pairs
};

struct DifferentialWalk {
    std::uint64_t inputDifference = 0;
    std::uint64_t seed = 0;  // of the generator that drew the pairs
    std::vector<DifferentialRound> rounds;
};

// The nonzero single-column difference with the likeliest way through S: column 0 holding the
// row a of the largest ddt[a][b].
std::uint64_t LikeliestColumnDifference(const SboxTable& ddt);

// The likeliest trail the search finds for `rounds` rounds (1 .. MaxRoundCount) from `difference`
// (not 0), then `pairs` pairs (x, x xor difference), x drawn from a generator started at
// `seed`, encrypted with 1 .. `rounds` rounds under the key's tables. The search keeps the best
// few partial trails at each round, so the trail is the best it found, not proven best.
// Throws std::invalid_argument for a difference of 0 or a round count out of range.
DifferentialWalk WalkDifference(const KeyTables& key, std::uint64_t difference, int rounds,
                                std::uint64_t pairs, std::uint64_t seed = 1);

}  // namespace jiami
