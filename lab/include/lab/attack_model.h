// SPDX-License-Identifier: MIT
// The attack the lab stages: a secret key made for the session, a plaintext encrypted with it,
// and what an attacker knows of that plaintext; the search over the seeds for the key, and the
// secret kept back until a search of its whole range has ended.
//
// The search runs through the seeds in the generator's order (SeedAtPosition), the faster one;
// a full search covers all 2^32 of them, half a minute of a 15-core machine with AVX-512 and
// far longer elsewhere. So a secret may also be drawn within a smaller range, an aligned block
// of 2^24, 2^26 or 2^28 positions that the view names, and the search then covers that block,
// so that a class sees it end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/key_search.h"
#include "cipher/cipher.h"

namespace jiami {

inline constexpr int FullSeedBits = 32;

// The secret key and the positions of the seeds the search covers, in the generator's order,
// the secret's seed among them.
struct AttackSecret {
    CipherKey key;
    SeedRange range;
    std::uint64_t position = 0;  // the secret seed's
};

// A secret drawn from `random`: each schedule digit 0 to 9, the range an aligned block of
// 2^rangeBits positions (all seeds for 32), the seed at any position in it. Throws
// std::invalid_argument for rangeBits outside 1..32.
AttackSecret DrawAttackSecret(int rangeBits, std::mt19937_64& random);

// What the attacker knows of the plaintext.
enum class KnownPlaintext {
    // The window's demonstration text at its end, before 1 to 8 padding spaces (every padding
    // tried): the case of any yf.txt the window wrote, whatever was typed before it.
    DemonstrationAtEnd,
    // Its first bytes, at most KnownFirstBytes: a file type's header, say.
    FirstBytes,
};

// Seven blocks, one of each index class, so that every schedule digit can be read.
inline constexpr std::size_t KnownFirstBytes = ScheduleLength * BlockSize;

// The window's demonstration text: its seven lines joined by CR LF, in GBK.
std::string DemonstrationText();

// What the window's first 加密 after a start writes as xf.txt: the sample line "xxxxxxxx", the
// demonstration text on the lines after it, padded with spaces to whole blocks (128 bytes).
std::string DemonstrationPlaintext();

// The ciphertext and the known text: all that a search reads. Never changed once made, so that
// a search on another thread can hold it while the view makes the next.
struct AttackCase {
    SeedRange range;         // positions in the generator's order
    std::string ciphertext;  // the plaintext's whole blocks encrypted, block i with index i
    KnownPlaintext known = KnownPlaintext::DemonstrationAtEnd;
    std::vector<KnownText> guesses;  // what is known, one guess per padding where it varies
};

// Searches the case's range for keys that fit its guesses; `options.seeds` and
// `options.order` are set to it.
KeySearchResult SearchAttack(const AttackCase& attack, KeySearchOptions options);

class AttackModel {
  public:
    // Encrypts `plaintext` with the secret (a tail of fewer than 8 bytes stays as it is).
    // Throws std::invalid_argument, in words for the learner, when what is known holds no whole
    // block to try the seeds on (a file shorter than a block, or of 0xFF bytes only).
    AttackModel(AttackSecret secret, std::string plaintext, KnownPlaintext known);

    const std::shared_ptr<const AttackCase>& Case() const noexcept { return case_; }
    const SeedRange& Range() const noexcept { return case_->range; }
    const std::string& Plaintext() const noexcept { return plaintext_; }
    const std::string& Ciphertext() const noexcept { return case_->ciphertext; }

    // Takes a search's result. The secret is revealed once a search of the whole range ended
    // without being cancelled; a result for another range (or order) is ignored.
    void Finish(KeySearchResult result);
    const std::optional<KeySearchResult>& Result() const noexcept { return result_; }

    // The secret key, once revealed; nothing before.
    std::optional<CipherKey> RevealedSecret() const;
    // The key found that is the secret (its unknown digits aside), once revealed and if the
    // search found it.
    const CandidateKey* FoundSecret() const;

    // The ciphertext decrypted with `key`: the blocks of a class whose digit is unknown become
    // '?' bytes; a tail of fewer than 8 bytes stays as it is.
    std::string DecryptWith(const CandidateKey& key) const;

  private:
    CipherKey secret_;
    std::string plaintext_;
    std::shared_ptr<const AttackCase> case_;
    std::optional<KeySearchResult> result_;
    bool revealed_ = false;
};

// A time for the learner, in the unit that suits it: "3.2 秒 seconds", "4.1 年 years",
// "1.1 × 10^22 年 years".
std::string DurationText(double seconds);

}  // namespace jiami
