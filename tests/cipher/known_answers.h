// SPDX-License-Identifier: MIT
// The rows of known_answers.txt: a key, a block index, a plaintext and its ciphertext.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cipher/cipher.h"

namespace jiami::test {

struct KnownAnswer {
    int line = 0;
    std::string comment;
    CipherKey key;
    std::uint64_t blockIndex = 0;
    Block plaintext{};
    Block ciphertext{};
};

inline std::optional<Block> HexToBlock(const std::string& hex) {
    if (hex.size() != 16) {
        return std::nullopt;
    }
    Block block;
    for (std::size_t i = 0; i < 8; ++i) {
        std::size_t used = 0;
        const unsigned long byte = std::stoul(hex.substr(2 * i, 2), &used, 16);
        if (used != 2) {
            return std::nullopt;
        }
        block[i] = static_cast<std::uint8_t>(byte);
    }
    return block;
}

// Every row of the file; a row that does not parse fails the calling test.
inline std::vector<KnownAnswer> ReadKnownAnswers() {
    std::ifstream file(JIAMI_KNOWN_ANSWERS);
    EXPECT_TRUE(file) << "cannot open " << JIAMI_KNOWN_ANSWERS;
    std::vector<KnownAnswer> rows;
    std::string text;
    for (int line = 1; std::getline(file, text); ++line) {
        const std::size_t hash = text.find('#');
        KnownAnswer row;
        row.line = line;
        row.comment = hash == std::string::npos ? "" : text.substr(hash + 1);
        std::istringstream fields(text.substr(0, hash));
        std::string schedule, plaintext, ciphertext;
        if (!(fields >> row.key.seed)) {
            continue;  // a comment line
        }
        fields >> schedule >> row.blockIndex >> plaintext >> ciphertext;
        const auto p = HexToBlock(plaintext);
        const auto c = HexToBlock(ciphertext);
        bool ok = fields && schedule.size() == 7 && p && c && row.comment.size() > 1;
        for (std::size_t i = 0; ok && i < 7; ++i) {
            ok = schedule[i] >= '0' && schedule[i] <= '9';
            row.key.RoundSchedule[i] = schedule[i] - '0';
        }
        EXPECT_TRUE(ok) << JIAMI_KNOWN_ANSWERS << ":" << line << ": not a row: " << text;
        if (ok) {
            row.plaintext = *p;
            row.ciphertext = *c;
            rows.push_back(row);
        }
    }
    EXPECT_GE(rows.size(), 20u) << "the file lost rows";
    return rows;
}

}  // namespace jiami::test
