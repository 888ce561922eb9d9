// SPDX-License-Identifier: MIT
#include "analysis/table_attack.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace jiami {

namespace {

// Column c of the word read as a byte, row r giving bit r.
int ColumnValue(std::uint64_t word, int c) {
    int v = 0;
    for (int r = 0; r < 8; ++r) {
        v |= static_cast<int>(word >> (8 * r + c) & 1) << r;
    }
    return v;
}

std::uint64_t SubstituteColumns(const ByteSubstitution& s, std::uint64_t word) {
    std::uint64_t out = 0;
    for (int c = 0; c < 8; ++c) {
        const int v = s[static_cast<std::size_t>(ColumnValue(word, c))];
        for (int r = 0; r < 8; ++r) {
            out |= std::uint64_t{static_cast<unsigned>(v) >> r & 1u} << (8 * r + c);
        }
    }
    return out;
}

std::uint64_t Permute(const BitPermutationTable& p, std::uint64_t word) {
    std::uint64_t out = 0;
    for (int j = 0; j < 64; ++j) {
        out |= (word >> p[static_cast<std::size_t>(j)] & 1) << j;
    }
    return out;
}

ByteSubstitution Inverse(const ByteSubstitution& s) {
    ByteSubstitution inverse{};
    for (std::size_t v = 0; v < 256; ++v) {
        inverse[s[v]] = static_cast<std::uint8_t>(v);
    }
    return inverse;
}

struct ChosenPair {
    std::uint64_t plaintext;
    std::uint64_t ciphertext;
};

// The map of column values that one round would be, if it is one: every value seen in a column
// of the plaintext, and what stands in that column of the ciphertext. Empty unless the blocks
// cover every value and map no two values to one.
std::optional<ByteSubstitution> OneRoundSubstitution(const std::vector<ChosenPair>& pairs) {
    std::array<int, 256> image;
    image.fill(-1);
    std::array<bool, 256> taken{};
    for (const ChosenPair& pair : pairs) {
        for (int c = 0; c < 8; ++c) {
            const auto v = static_cast<std::size_t>(ColumnValue(pair.plaintext, c));
            const int w = ColumnValue(pair.ciphertext, c);
            if (image[v] == w) {
                continue;
            }
            if (image[v] != -1 || taken[static_cast<std::size_t>(w)]) {
                return std::nullopt;  // not one substitution of the columns
            }
            image[v] = w;
            taken[static_cast<std::size_t>(w)] = true;
        }
    }
    ByteSubstitution s{};
    for (std::size_t v = 0; v < 256; ++v) {
        if (image[v] < 0) {
            return std::nullopt;
        }
        s[v] = static_cast<std::uint8_t>(image[v]);
    }
    return s;
}

// The bit permutation P with S^-1(ciphertext) = P(S(plaintext)) for every pair, if there is
// exactly one.
std::optional<BitPermutationTable> TwoRoundPermutation(const ByteSubstitution& s,
                                                       const ByteSubstitution& inverse,
                                                       const std::vector<ChosenPair>& pairs) {
    std::array<std::uint64_t, 64> candidates;
    candidates.fill(~std::uint64_t{0});
    for (const ChosenPair& pair : pairs) {
        const std::uint64_t u = SubstituteColumns(s, pair.plaintext);
        const std::uint64_t w = SubstituteColumns(inverse, pair.ciphertext);
        for (int j = 0; j < 64; ++j) {
            candidates[static_cast<std::size_t>(j)] &= (w >> j & 1) != 0 ? u : ~u;
        }
    }
    // An input bit that is the only candidate of one output bit is no other's.
    for (bool narrowed = true; narrowed;) {
        narrowed = false;
        for (int j = 0; j < 64; ++j) {
            const std::uint64_t only = candidates[static_cast<std::size_t>(j)];
            if (std::popcount(only) != 1) {
                continue;
            }
            for (int k = 0; k < 64; ++k) {
                auto& other = candidates[static_cast<std::size_t>(k)];
                if (k != j && (other & only) != 0) {
                    other &= ~only;
                    narrowed = true;
                }
            }
        }
    }
    BitPermutationTable p{};
    for (int j = 0; j < 64; ++j) {
        const std::uint64_t c = candidates[static_cast<std::size_t>(j)];
        if (std::popcount(c) != 1) {
            return std::nullopt;
        }
        p[static_cast<std::size_t>(j)] = std::countr_zero(c);
    }
    return p;
}

std::string ClassList(const std::vector<int>& classes) {
    std::string text;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        text += (i == 0                    ? ""
                 : i + 1 == classes.size() ? " and "
                                           : ", ") +
                std::to_string(classes[i]);
    }
    return text;
}

}  // namespace

std::vector<std::uint8_t> ChosenPlaintext() {
    std::vector<std::uint8_t> text;
    text.reserve(ScheduleLength * ChosenBlocksPerClass * BlockSize);
    // Scattered bits from a fixed generator of its own (the cipher's is the key's business).
    std::uint64_t scatter = 0x6A09E667F3BCC908u;
    for (std::size_t k = 0; k < ChosenBlocksPerClass; ++k) {
        for (std::size_t c = 0; c < ScheduleLength; ++c) {
            std::uint64_t word = 0;
            if (k < ValueBlocksPerClass) {
                for (int column = 0; column < 8; ++column) {
                    const auto v =
                        static_cast<std::uint64_t>(8 * k) + static_cast<unsigned>(column);
                    for (int r = 0; r < 8; ++r) {
                        word |= (v >> r & 1) << (8 * r + column);
                    }
                }
            } else {
                scatter ^= scatter << 13;
                scatter ^= scatter >> 7;
                scatter ^= scatter << 17;
                word = scatter;
            }
            std::uint8_t bytes[BlockSize];
            StoreLittleEndian64(bytes, word);
            text.insert(text.end(), bytes, bytes + BlockSize);
        }
    }
    return text;
}

std::uint64_t EncryptWithTables(const ByteSubstitution& sbox,
                                const BitPermutationTable& permutation, std::uint64_t block,
                                int rounds) {
    block = SubstituteColumns(sbox, block);
    for (int r = 1; r < rounds; ++r) {
        block = SubstituteColumns(sbox, Permute(permutation, block));
    }
    return block;
}

TableAttackResult ReadTablesOffChosenText(std::span<const std::uint8_t> plaintext,
                                          std::span<const std::uint8_t> ciphertext) {
    const std::size_t blocks = std::min(plaintext.size(), ciphertext.size()) / BlockSize;
    if (blocks == 0) {
        throw std::invalid_argument("the chosen plaintext and the ciphertext share no whole block");
    }
    std::array<std::vector<ChosenPair>, ScheduleLength> classes;
    for (std::size_t b = 0; b < blocks; ++b) {
        classes[b % ScheduleLength].push_back({LoadLittleEndian64(plaintext.data() + 8 * b),
                                               LoadLittleEndian64(ciphertext.data() + 8 * b)});
    }
    TableAttackResult result;
    result.schedule.fill(UnknownDigit);
    for (std::size_t c = 0; c < ScheduleLength; ++c) {
        result.blocksPerClass[c] = classes[c].size();
    }

    // S from a class of one round; every such class must give the same S.
    std::vector<int> oneRound;
    for (std::size_t c = 0; c < ScheduleLength; ++c) {
        if (const auto s = OneRoundSubstitution(classes[c])) {
            if (!result.sbox) {
                result.sbox = s;
                result.sboxClass = static_cast<int>(c);
            }
            if (*s == *result.sbox) {
                result.schedule[c] = 0;
                oneRound.push_back(static_cast<int>(c));
            }
        }
    }
    if (!result.sbox) {
        result.bound =
            "no class has one round (schedule digit 0) in the blocks given: S can only be read "
            "off a bare substitution. Behind two or more rounds every S-box entry is mixed with "
            "the unknown bit permutation, 255! x 63! candidate tables, beyond any search of a "
            "minute; the chosen text is known plaintext, so the seed search (crack CHOSEN "
            "CIPHER) still finds the key";
        if (std::any_of(classes.begin(), classes.end(),
                        [](const auto& pairs) { return pairs.size() < ValueBlocksPerClass; })) {
            result.bound +=
                "; some class had fewer than 32 blocks, too few to cover every column value";
        }
        return result;
    }

    // P from a class of two rounds.
    const ByteSubstitution inverse = Inverse(*result.sbox);
    for (std::size_t c = 0; c < ScheduleLength && !result.permutation; ++c) {
        if (result.schedule[c] == UnknownDigit && !classes[c].empty()) {
            if (const auto p = TwoRoundPermutation(*result.sbox, inverse, classes[c])) {
                result.permutation = p;
                result.permutationClass = static_cast<int>(c);
            }
        }
    }
    if (!result.permutation) {
        result.bound = "S was read off class" + std::string(oneRound.size() > 1 ? "es " : " ") +
                       ClassList(oneRound) +
                       " (one round), but no class has two rounds (schedule digit 1): P can only "
                       "be read where one unknown permutation stands between two known "
                       "substitutions";
        return result;
    }

    // Every other digit: the round count that turns each block of the class into its
    // ciphertext, the same for all of them.
    for (std::size_t c = 0; c < ScheduleLength; ++c) {
        if (result.schedule[c] != UnknownDigit || classes[c].empty()) {
            continue;
        }
        std::vector<int> fits;
        for (int rounds = 1; rounds <= MaxRoundCount; ++rounds) {
            if (std::all_of(classes[c].begin(), classes[c].end(), [&](const ChosenPair& pair) {
                    return EncryptWithTables(*result.sbox, *result.permutation, pair.plaintext,
                                             rounds) == pair.ciphertext;
                })) {
                fits.push_back(rounds - 1);
            }
        }
        if (fits.size() == 1) {
            result.schedule[c] = fits.front();
        }
    }
    std::vector<int> undecided;
    for (std::size_t c = 0; c < ScheduleLength; ++c) {
        if (result.schedule[c] == UnknownDigit) {
            undecided.push_back(static_cast<int>(c));
        }
    }
    if (!undecided.empty()) {
        result.bound = "no digit fits every block of class" +
                       std::string(undecided.size() > 1 ? "es " : " ") + ClassList(undecided) +
                       " (or it has no block): the ciphertext is not the chosen plaintext's";
    }
    return result;
}

}  // namespace jiami
