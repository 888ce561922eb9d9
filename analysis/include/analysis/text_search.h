// SPDX-License-Identifier: MIT
// Breaking the cipher with no known plaintext at all, only the knowledge that the plaintext is
// text (GBK, UTF-8 or ASCII, with the usual whitespace).
//
// For each seed, the blocks of the class with the most blocks are decrypted with all ten round
// counts at once; a seed goes on only where at some count all of them come out as bytes that
// text holds, then the next class the same way. The few seeds left are scored on the whole
// decryption, each class's digit the one whose blocks read most like text, and ranked.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/key_search.h"
#include "cipher/cipher.h"

namespace jiami {

// How well some bytes read as text of one encoding.
struct TextReading {
    std::string encoding;  // "ASCII", "GBK" or "UTF-8": the one that fits best
    std::size_t bytes = 0;
    std::size_t invalid = 0;        // bytes that fit no character of that encoding
    std::size_t ordinary = 0;       // bytes of common characters: letters, digits, punctuation,
                                    // whitespace, the Chinese characters of GB2312 or of UTF-8
    double Score() const noexcept;  // 0 to 1, higher reads more like text
};

// `text` read as each encoding, the best reading: fewest invalid bytes, then most ordinary.
TextReading ReadAsText(std::span<const std::uint8_t> text);

struct TextKeyCandidate {
    std::uint32_t seed = 0;
    // Each digit that the ciphertext's blocks decide; UnknownDigit for a class with no block.
    std::array<int, ScheduleLength> schedule{};
    TextReading reading;  // of the whole decryption with this key
};

struct TextSearchOptions {
    SeedRange positions;           // of the generator's order (SeedAtPosition); default all
    unsigned threads = 0;          // 0: one per core
    std::optional<BulkPath> path;  // by default the bulk path's
    std::function<void(const KeySearchProgress&)> progress;  // about ten times a second
    const std::atomic<bool>* cancel = nullptr;
};

struct TextSearchResult {
    std::vector<TextKeyCandidate> candidates;  // best first, at most MaxTextCandidates
    std::size_t blocks = 0;                    // whole blocks of the ciphertext used
    std::vector<int> classes;                  // the classes tried on every seed, in order
    SeedRange positions;
    std::uint64_t seedsSearched = 0;
    std::uint64_t searchedUpTo = 0;  // every position below was searched
    bool cancelled = false;
    double seconds = 0;
    unsigned threads = 0;
    BulkPath path = BulkPath::Portable;
};

inline constexpr std::size_t MaxTextCandidates = 10;
// The whole blocks of the ciphertext's start that are used; more decide nothing more.
inline constexpr std::size_t MaxTextBlocks = 512;

// Searches for the keys under which `ciphertext` (from the file's first byte) decrypts to text.
// Throws std::invalid_argument when it holds no whole block, or for positions backwards or
// past 2^32 - 1.
TextSearchResult SearchTextKeys(std::span<const std::uint8_t> ciphertext,
                                const TextSearchOptions& options);

}  // namespace jiami
