// SPDX-License-Identifier: MIT
// Small helpers shared by the cipher tests: blocks as 64-bit words, a reference model of the
// layers written from their definition, and a fixed-seed source of random blocks.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/process_wide.h"

namespace jiami::test {

inline constexpr std::uint64_t RandomSeed = 20030301;

inline Block ToBlock(std::uint64_t v) {
    Block b;
    StoreLittleEndian64(b.data(), v);
    return b;
}

inline std::uint64_t ToWord(const Block& b) {
    return LoadLittleEndian64(b.data());
}

inline std::vector<Block> RandomBlocks(std::size_t count, std::uint64_t seed = RandomSeed) {
    std::mt19937_64 rng(seed);
    std::vector<Block> blocks(count);
    for (auto& b : blocks) {
        b = ToBlock(rng());
    }
    return blocks;
}

// The byte substitution as the table stores its bits (either form).
inline int SubstitutionOf(int j) {
    int v = 0;
    for (int k = 0; k < 8; ++k) {
        v |= ToPlainForm(Tables.SubstitutionBitTable[j][k]) << k;
    }
    return v;
}

// Column c of the block read as a byte, row r giving bit r.
inline int ColumnValue(const Block& b, int c) {
    int v = 0;
    for (int r = 0; r < 8; ++r) {
        v |= ((b[r] >> c) & 1) << r;
    }
    return v;
}

// Reference column substitution: output bit c of byte r = bit r of sub[v_c].
template <typename Substitution>
Block ReferenceColumnSubstitute(const Block& in, Substitution sub) {
    Block out{};
    for (int c = 0; c < 8; ++c) {
        int s = sub(ColumnValue(in, c));
        for (int r = 0; r < 8; ++r) {
            out[r] = static_cast<std::uint8_t>(out[r] | (((s >> r) & 1) << c));
        }
    }
    return out;
}

// Reference permutation: output bit j = input bit permutation[j].
inline Block ReferencePermute(const Block& in, const std::int32_t (&permutation)[64]) {
    std::uint64_t x = ToWord(in);
    std::uint64_t y = 0;
    for (int j = 0; j < 64; ++j) {
        y |= ((x >> permutation[j]) & 1) << j;
    }
    return ToBlock(y);
}

inline Block Encrypt(const Block& in, std::uint64_t index) {
    Block out;
    EncryptBlock(in.data(), out.data(), index);
    return out;
}

inline Block Decrypt(const Block& in, std::uint64_t index) {
    Block out;
    DecryptBlock(in.data(), out.data(), index);
    return out;
}

}  // namespace jiami::test

namespace jiami::test {

// Readable names for tests run once per key.
inline std::string KeyName(const ::testing::TestParamInfo<CipherKey>& info) {
    const CipherKey& key = info.param;
    std::string name = "Seed" + std::to_string(key.seed) + "Schedule";
    for (int r : key.RoundSchedule) {
        name += std::to_string(r);
    }
    return name;
}

inline const auto TestKeys =
    ::testing::Values(CipherKey{}, CipherKey{987654321u, {0, 9, 2, 7, 1, 1, 5}});

}  // namespace jiami::test
