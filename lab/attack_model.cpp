// SPDX-License-Identifier: MIT
#include "lab/attack_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "commands/block_rules.h"
#include "commands/commands.h"

namespace jiami {

namespace {

// Sets up a key search whose answer is known and judges what comes back. DrawAttackSecret picks a
// range and a key inside it, AttackModel encrypts the plaintext and builds the guesses,
// SearchAttack works from that case alone, and Finish takes its result. RevealedSecret and
// FoundSecret give nothing until a search of the whole range has ended uncancelled. A guess is
// kept if at least one of its blocks is whole and not all 0xFF.
bool Usable(const KnownBlock& block) {
    return block.Whole() && std::any_of(block.plaintext.begin(), block.plaintext.end(),
                                        [](std::uint8_t b) { return b != 0xFF; });
}

// Throws std::invalid_argument when no usable guess is left, so a constructed AttackModel has at
// least one.
std::vector<KnownText> Guesses(const std::string& plaintext, const std::string& ciphertext,
                               KnownPlaintext known) {
    const CiphertextPart part{
        0, {reinterpret_cast<const std::uint8_t*>(ciphertext.data()), ciphertext.size()}};
    const std::uint64_t whole = WholeBlockBytes(ciphertext.size());
    std::vector<KnownText> guesses;
    if (known == KnownPlaintext::DemonstrationAtEnd) {
        // The padding brought the file to whole blocks: a tail would not be the window's.
        guesses = TrailingKnownTexts(DemonstrationText(), whole, part, "padding ");
    } else {
        // A plaintext shorter than KnownFirstBytes is taken as known whole, and the label gives
        // the real count.
        const std::size_t size = std::min(plaintext.size(), KnownFirstBytes);
        guesses.push_back(MakeKnownText("the first " + std::to_string(size) + " bytes",
                                        std::string_view(plaintext).substr(0, size), 0, part));
    }
    std::erase_if(guesses, [](const KnownText& text) {
        return std::none_of(text.blocks.begin(), text.blocks.end(), Usable);
    });
    if (guesses.empty()) {
        throw std::invalid_argument(
            whole == 0 ? "明文不足一个分组 (the plaintext holds no whole block)"
                       : "已知的明文没有可用来试种子的整块 (what is known holds no whole block to "
                         "try the seeds on: every known block is all 0xFF, which every key "
                         "leaves as it is)");
    }
    return guesses;
}

}  // namespace

AttackSecret DrawAttackSecret(int rangeBits, std::mt19937_64& random) {
    if (rangeBits < 1 || rangeBits > FullSeedBits) {
        throw std::invalid_argument("a seed range of 2^1 to 2^32 seeds");
    }
    AttackSecret secret;
    // 64 bits wide, since the largest range is 2^32 itself.
    const std::uint64_t size = std::uint64_t{1} << rangeBits;
    // Rounds a 32-bit draw down to a multiple of size. With 24 bits, 0x12345678 gives first
    // 0x12000000 and last 0x12FFFFFF; with 32 bits the division gives 0 and the range is every
    // position.
    secret.range.first = (random() & 0xFFFFFFFFu) / size * size;
    secret.range.last = secret.range.first + size - 1;
    // size is a power of two and divides the 2^64 possible draws, so the remainder favours no
    // position.
    secret.position = secret.range.first + random() % size;
    secret.key.seed = SeedAtPosition(secret.position);
    for (int& digit : secret.key.RoundSchedule) {
        digit = static_cast<int>(random() % 10);
    }
    return secret;
}

std::string DemonstrationText() {
    // The lines as they follow a text, without the CR LF before the first.
    return AppendedDemonstrationText().afterText.substr(2);
}

std::string DemonstrationPlaintext() {
    std::string plaintext = "xxxxxxxx" + AppendedDemonstrationText().afterText;
    plaintext.append(PaddingSpaces(plaintext.size()), ' ');
    return plaintext;
}

KeySearchResult SearchAttack(const AttackCase& attack, KeySearchOptions options) {
    // Range and order are set here whatever the caller passed: Finish ignores a result that was
    // made with others.
    options.seeds = attack.range;
    options.order = SeedOrder::Generator;
    return SearchKeys(attack.guesses, options);
}

AttackModel::AttackModel(AttackSecret secret, std::string plaintext, KnownPlaintext known)
    : secret_(secret.key), plaintext_(std::move(plaintext)) {
    // The case gets the range, the ciphertext and the guesses but not the key, so a search that is
    // given the case can't read the answer from it.
    auto attack = std::make_shared<AttackCase>();
    attack->range = secret.range;
    attack->known = known;
    // Starts as a copy because only whole blocks are encrypted: of 20 bytes, two blocks of 8
    // change and the last 4 stay plaintext.
    attack->ciphertext = plaintext_;
    const KeyTables tables(secret_);
    EncryptBlocks(tables, reinterpret_cast<const std::uint8_t*>(plaintext_.data()),
                  reinterpret_cast<std::uint8_t*>(attack->ciphertext.data()),
                  plaintext_.size() / BlockSize, 0);
    attack->guesses = Guesses(plaintext_, attack->ciphertext, known);
    case_ = std::move(attack);
}

void AttackModel::Finish(KeySearchResult result) {
    if (result.seeds.first != Range().first || result.seeds.last != Range().last ||
        result.order != SeedOrder::Generator) {
        return;
    }
    // Read before the move below empties the result. Once open, the secret stays open, even if a
    // later search is cancelled.
    revealed_ = revealed_ || !result.cancelled;
    result_ = std::move(result);
}

std::optional<CipherKey> AttackModel::RevealedSecret() const {
    if (!revealed_) {
        return std::nullopt;
    }
    return secret_;
}

// The pointer leads into result_, so it holds until the next Finish that is accepted. Null also
// stands for "not revealed yet", not just for "not among the candidates".
const CandidateKey* AttackModel::FoundSecret() const {
    if (!revealed_ || !result_) {
        return nullptr;
    }
    // A digit no known block decides is unknown, not wrong.
    for (const CandidateKey& key : result_->candidates) {
        bool same = key.seed == secret_.seed;
        for (std::size_t c = 0; c < ScheduleLength && same; ++c) {
            same = key.schedule[c] == UnknownDigit || key.schedule[c] == secret_.RoundSchedule[c];
        }
        if (same) {
            return &key;
        }
    }
    return nullptr;
}

std::string AttackModel::DecryptWith(const CandidateKey& key) const {
    CipherKey cipherKey{key.seed, {}};
    for (std::size_t c = 0; c < ScheduleLength; ++c) {
        // A negative entry becomes 0 so that the tables can be made; blocks whose digit is unknown
        // are overwritten below.
        cipherKey.RoundSchedule[c] = std::max(key.schedule[c], 0);
    }
    const KeyTables tables(cipherKey);
    std::string text = Ciphertext();
    const std::size_t blocks = text.size() / BlockSize;
    auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
    DecryptBlocks(tables, bytes, bytes, blocks, 0);
    for (std::size_t b = 0; b < blocks; ++b) {
        // Digit c serves blocks c, c + 7, c + 14 and so on: with digit 3 unknown, blocks 3, 10 and
        // 17 turn into question marks.
        if (key.schedule[b % ScheduleLength] == UnknownDigit) {
            std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(b * BlockSize), BlockSize, '?');
        }
    }
    return text;
}

// Picks the largest unit that fits: 5400 seconds give 1.5 hours. One decimal below 100, none from
// there on, and a power of ten from a million.
std::string DurationText(double seconds) {
    constexpr double Minute = 60;
    constexpr double Hour = 60 * Minute;
    constexpr double Day = 24 * Hour;
    constexpr double Year = 365.25 * Day;
    struct Unit {
        double seconds;
        const char* name;
    };
    // Largest first: the loop below stops at the first unit that fits.
    static constexpr Unit Units[] = {{Year, "年 years"},
                                     {Day, "天 days"},
                                     {Hour, "小时 hours"},
                                     {Minute, "分钟 minutes"},
                                     {1, "秒 seconds"}};
    // Covers infinity and NaN too, as a division by a zero rate would give.
    if (!std::isfinite(seconds) || seconds < 0) {
        return "—";
    }
    char text[64];
    if (seconds < 1) {
        std::snprintf(text, sizeof text, "%.2f 秒 seconds", seconds);
        return text;
    }
    for (const Unit& unit : Units) {
        if (seconds >= unit.seconds) {
            const double n = seconds / unit.seconds;
            // Only years get this far; a smaller unit gives way to the next one long before.
            if (n >= 1e6) {
                int exponent = static_cast<int>(std::floor(std::log10(n)));
                double mantissa = n / std::pow(10.0, exponent);
                // 9.96 × 10^6 becomes 0.996 × 10^7 and prints as 1.0 × 10^7.
                if (mantissa >= 9.95) {  // would print as 10.0
                    mantissa /= 10;
                    ++exponent;
                }
                std::snprintf(text, sizeof text, "%.1f × 10^%d %s", mantissa, exponent, unit.name);
            } else {
                std::snprintf(text, sizeof text, n < 100 ? "%.1f %s" : "%.0f %s", n, unit.name);
            }
            return text;
        }
    }
    return "—";  // not reached: seconds >= 1
}

}  // namespace jiami
