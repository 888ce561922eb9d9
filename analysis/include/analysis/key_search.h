// SPDX-License-Identifier: MIT
// Breaking the cipher with known plaintext: every key that turns what is known of a plaintext
// into the ciphertext it became.
//
// The key is a 32-bit seed and seven schedule digits, and digit d acts only on the blocks whose
// index is d mod 7. So the search tries each seed once on one known block of each guess at the
// plaintext, comparing after each of its ten substitutions (all ten digits of that block's
// class at once), and reads the other classes' digits off the blocks that are left, ten trials
// each: 2^32 seeds, not 2^32 x 10^7 keys.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/seed_tables.h"

namespace jiami {

// A block of the ciphertext with what is known of its plaintext.
struct KnownBlock {
    std::uint64_t index = 0;  // its block index in the file
    Block plaintext{};        // the bytes not known are 0
    Block ciphertext{};
    std::uint8_t knownBytes = 0xFF;  // bit i: byte i of the plaintext is known

    bool Whole() const noexcept { return knownBytes == 0xFF; }
};

// One guess at what the plaintext holds, as the blocks it covers, whole or in part.
struct KnownText {
    std::string name;  // what the guess is, for people: "padding 3"
    std::vector<KnownBlock> blocks;
};

// The ciphertext, or the part of it that the known text covers: `bytes` from byte `offset`
// (a multiple of 8) of the file.
struct CiphertextPart {
    std::uint64_t offset = 0;
    std::span<const std::uint8_t> bytes;
};

// The blocks of the ciphertext that `known`, the plaintext from byte `at` of the file on,
// covers, whole or in part, in index order. Bytes beyond the whole blocks of `ciphertext` are
// left out; so is a block none of whose bytes is known.
KnownText MakeKnownText(std::string name, std::string_view known, std::uint64_t at,
                        const CiphertextPart& ciphertext);

// The guesses for `text` standing at the end of a plaintext of `ciphertextSize` bytes (a
// multiple of 8) before 1 to 8 padding spaces, the spaces known too: one per padding, named
// `name` + "padding N". The part of `text` that would lie before the file's start is left out.
std::vector<KnownText> TrailingKnownTexts(std::string_view text, std::uint64_t ciphertextSize,
                                          const CiphertextPart& ciphertext,
                                          std::string_view name = {});

// The bytes of the file a set of guesses needs: from the first block they touch to the end of
// the last, as [first, end).
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};
ByteRange TrailingTextRange(std::size_t textSize, std::uint64_t ciphertextSize);

inline constexpr int UnknownDigit = -1;

// A key that fits one guess.
struct CandidateKey {
    std::uint32_t seed = 0;
    // Each digit that a known block decides; UnknownDigit for a class that had none, or whose
    // blocks fit every digit (the all-ones block, unchanged by every key, decides nothing).
    std::array<int, ScheduleLength> schedule{};
    std::size_t knownText = 0;  // the index of the guess it fits
    // The index of each known block the key was checked on, through the cipher itself: every
    // block of the guess whose class's digit is known, whole or in part.
    std::vector<std::uint64_t> checkedBlocks;

    bool Complete() const noexcept;
    // The key itself; throws std::logic_error when a digit is unknown.
    CipherKey Key() const;
};

// The schedule as seven characters, each a digit or '?'.
std::string ScheduleText(const std::array<int, ScheduleLength>& schedule);

// Seeds first .. last, both included.
struct SeedRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0xFFFFFFFFu;

    std::uint64_t Size() const noexcept { return last - first + 1; }
};

// Part k (1 to n) of `range` cut into n parts whose sizes differ by one at most, in order: the
// n parts together are the range, each seed in one. Throws std::invalid_argument when k is not
// 1..n or there are more parts than seeds.
SeedRange PartOfSeeds(const SeedRange& range, std::uint64_t k, std::uint64_t n);

struct KeySearchProgress {
    std::uint64_t seedsSearched = 0;
    std::uint64_t seedsTotal = 0;
    double seconds = 0;
    double seedsPerSecond = 0;  // so far
};

struct KeySearchOptions {
    // The range, of seeds by value or of positions in the generator's order (SeedAtPosition);
    // the generator's order is the faster to search, and the whole range is every seed either
    // way.
    SeedRange seeds;
    SeedOrder order = SeedOrder::Value;
    unsigned threads = 0;  // 0: one per core
    // The implementation of the seed loop; by default the bulk path's (ActiveBulkPath).
    std::optional<BulkPath> path;
    // Called on the calling thread about ten times a second.
    std::function<void(const KeySearchProgress&)> progress;
    // Checked by every thread between runs of a few milliseconds; once true, the search stops.
    const std::atomic<bool>* cancel = nullptr;
};

struct KeySearchResult {
    // Every key that fits a guess, by seed, then guess, then schedule.
    std::vector<CandidateKey> candidates;
    SeedRange seeds;                     // the range asked for
    SeedOrder order = SeedOrder::Value;  // and its order
    std::uint64_t seedsSearched = 0;     // all of the range, unless cancelled
    // The seeds that met a known block they were tried on, and so were checked on every
    // known block of the guesses it serves: how well the blocks tried filter.
    std::uint64_t seedsChecked = 0;
    // Every seed from seeds.first up to this one (excluded) was searched; after a cancel the
    // rest of the range is what is left to search.
    std::uint64_t searchedUpTo = 0;
    bool cancelled = false;
    double seconds = 0;
    unsigned threads = 0;
    BulkPath path = BulkPath::Portable;
    // The known blocks every seed was tried on, one of each guess: (guess, block index).
    std::vector<std::pair<std::size_t, std::uint64_t>> probes;

    double SeedsPerSecond() const noexcept;
};

// Searches `options.seeds` for the keys that fit any of `texts`. Throws std::invalid_argument
// when there is no guess, when a guess has no whole block other than all-ones blocks (which
// every key leaves as they are), when the guesses need more than MaxSeedProbes blocks to try,
// or for a seed range that is backwards or goes past 2^32 - 1.
KeySearchResult SearchKeys(std::span<const KnownText> texts, const KeySearchOptions& options);

// Whether `key` decrypts every known byte of `text` (the blocks of classes whose digit is
// unknown left out) through the cipher's own tables.
bool TurnsIntoKnownText(const CandidateKey& key, const KnownText& text);

}  // namespace jiami
