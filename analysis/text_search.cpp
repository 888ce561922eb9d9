// SPDX-License-Identifier: MIT
#include "analysis/text_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "chunked_search.h"
#include "cipher/seed_tables.h"
#include "cipher/text_seeds.h"

namespace jiami {

namespace {

constexpr std::uint64_t AllPositions = std::uint64_t{1} << 32;

bool OrdinaryAscii(std::uint8_t b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == ' ' ||
           b == '\n' || b == '\r' || b == '\t' || b == ',' || b == '.' || b == '!' || b == '?' ||
           b == ';' || b == ':' || b == '\'' || b == '"' || b == '-' || b == '(' || b == ')';
}

bool PrintableAscii(std::uint8_t b) {
    return (b >= 0x20 && b < 0x7F) || b == '\n' || b == '\r' || b == '\t';
}

// Counts a byte below 0x80 of `r`, which reads the same in GBK and UTF-8: invalid when no
// printable character, ordinary when one common in text.
void ReadAscii(TextReading& r, std::uint8_t b) {
    r.invalid += PrintableAscii(b) ? 0 : 1;
    r.ordinary += OrdinaryAscii(b) ? 1 : 0;
}

TextReading ReadGbk(std::span<const std::uint8_t> t) {
    TextReading r{"GBK", t.size(), 0, 0};
    for (std::size_t i = 0; i < t.size();) {
        const std::uint8_t b = t[i];
        if (b < 0x80) {
            ReadAscii(r, b);
            ++i;
        } else if (b >= 0x81 && b <= 0xFE && i + 1 < t.size() && t[i + 1] >= 0x40 &&
                   t[i + 1] != 0x7F && t[i + 1] != 0xFF) {
            // GB2312's characters and punctuation: both bytes 0xA1 or above.
            if (b >= 0xA1 && b <= 0xF7 && t[i + 1] >= 0xA1) {
                r.ordinary += 2;
            }
            i += 2;
        } else if (b >= 0x81 && i + 1 == t.size()) {
            ++i;  // a character cut by the end of what was read
        } else {
            ++r.invalid;
            ++i;
        }
    }
    return r;
}

TextReading ReadUtf8(std::span<const std::uint8_t> t) {
    TextReading r{"UTF-8", t.size(), 0, 0};
    for (std::size_t i = 0; i < t.size();) {
        const std::uint8_t b = t[i];
        if (b < 0x80) {
            ReadAscii(r, b);
            ++i;
            continue;
        }
        const std::size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                                   : b >= 0xE0 && b <= 0xEF ? 3
                                   : b >= 0xF0 && b <= 0xF4 ? 4
                                                            : 0;
        std::size_t k = 1;
        while (length != 0 && k < length && i + k < t.size() && (t[i + k] & 0xC0) == 0x80) {
            ++k;
        }
        if (length != 0 && (k == length || i + k == t.size())) {
            // The CJK ideographs, U+4E00 to U+9FFF: E4 to E9 lead bytes.
            if (length == 3 && b >= 0xE4 && b <= 0xE9) {
                r.ordinary += k;
            }
            i += k;
        } else {
            ++r.invalid;
            ++i;
        }
    }
    return r;
}

// A class's blocks: their indices in the ciphertext.
std::array<std::vector<std::size_t>, ScheduleLength> ClassBlocks(std::size_t blocks) {
    std::array<std::vector<std::size_t>, ScheduleLength> classes;
    for (std::size_t b = 0; b < blocks; ++b) {
        classes[b % ScheduleLength].push_back(b);
    }
    return classes;
}

// The key of one seed that reads best: each class's digit chosen from `rounds` by how all its
// blocks read, then the whole decryption read. Nothing when some class's blocks, all of them,
// are text bytes at none of the digits its first blocks allowed.
std::optional<TextKeyCandidate> BestKey(const TextSeedMatch& match, const std::vector<int>& order,
                                        std::span<const std::uint8_t> cipher, std::size_t blocks) {
    const auto classes = ClassBlocks(blocks);
    const SeedDecryption decryption(match.seed);
    TextKeyCandidate candidate{match.seed, {}, {}};
    candidate.schedule.fill(UnknownDigit);
    std::vector<std::uint8_t> whole(blocks * BlockSize);
    for (std::size_t g = 0; g < order.size(); ++g) {
        const auto c = static_cast<std::size_t>(order[g]);
        std::vector<std::array<Block, MaxRoundCount>> plain;
        for (std::size_t b : classes[c]) {
            Block block;
            std::copy_n(cipher.begin() + static_cast<long>(8 * b), 8, block.begin());
            plain.push_back(decryption.AllRoundCounts(block));
        }
        double best = -1;
        for (int digit = 0; digit < MaxRoundCount; ++digit) {
            if ((match.rounds[g] >> digit & 1) == 0) {
                continue;
            }
            std::vector<std::uint8_t> bytes;
            for (const auto& rounds : plain) {
                const Block& p = rounds[static_cast<std::size_t>(digit)];
                bytes.insert(bytes.end(), p.begin(), p.end());
            }
            if (!std::all_of(bytes.begin(), bytes.end(), TextByte)) {
                continue;
            }
            const double score = ReadAsText(bytes).Score();
            if (score > best) {
                best = score;
                candidate.schedule[c] = digit;
            }
        }
        if (candidate.schedule[c] == UnknownDigit) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < classes[c].size(); ++i) {
            const Block& p = plain[i][static_cast<std::size_t>(candidate.schedule[c])];
            std::copy(p.begin(), p.end(), whole.begin() + static_cast<long>(8 * classes[c][i]));
        }
    }
    candidate.reading = ReadAsText(whole);
    return candidate;
}

bool Better(const TextKeyCandidate& a, const TextKeyCandidate& b) {
    if (a.reading.Score() != b.reading.Score()) {
        return a.reading.Score() > b.reading.Score();
    }
    return a.seed < b.seed;
}

// The chance that a wrong seed lets every group through: a random byte is a text byte with
// chance 225/256, and each group has ten round counts to pass at.
double ChanceOfText(std::span<const TextProbeGroup> groups) {
    double chance = 1;
    for (const TextProbeGroup& group : groups) {
        const double oneCount = std::pow(225.0 / 256.0, 8.0 * static_cast<double>(group.size()));
        chance *= 1 - std::pow(1 - oneCount, MaxRoundCount);
    }
    return chance;
}

// Seeds that may pass for text by chance before the search is not worth its time: each costs
// about a microsecond and a half to read.
constexpr double MaxChanceMatches = 1 << 25;

}  // namespace

double TextReading::Score() const noexcept {
    if (bytes == 0) {
        return 0;
    }
    const double n = static_cast<double>(bytes);
    // An invalid byte weighs as much as all the ordinary ones can.
    return std::max(0.0, (static_cast<double>(ordinary) - 4.0 * static_cast<double>(invalid)) / n);
}

TextReading ReadAsText(std::span<const std::uint8_t> text) {
    if (std::all_of(text.begin(), text.end(), [](std::uint8_t b) { return b < 0x80; })) {
        TextReading r = ReadGbk(text);
        r.encoding = "ASCII";
        return r;
    }
    const TextReading gbk = ReadGbk(text);
    const TextReading utf8 = ReadUtf8(text);
    if (utf8.invalid != gbk.invalid) {
        return utf8.invalid < gbk.invalid ? utf8 : gbk;
    }
    return utf8.ordinary > gbk.ordinary ? utf8 : gbk;
}

TextSearchResult SearchTextKeys(std::span<const std::uint8_t> ciphertext,
                                const TextSearchOptions& options) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const std::size_t blocks = std::min(ciphertext.size() / BlockSize, MaxTextBlocks);
    if (blocks == 0) {
        throw std::invalid_argument("the ciphertext holds no whole block");
    }
    const SeedRange range = options.positions;
    if (range.first > range.last || range.last >= AllPositions) {
        throw std::invalid_argument("the positions run from 0 to 4294967295, first to last");
    }
    TextSearchResult result;
    result.blocks = blocks;
    result.positions = range;
    result.path = options.path.value_or(ActiveBulkPath());
    if (result.path == BulkPath::Fast && !FastSeedPathSupported()) {
        result.path = BulkPath::Portable;
    }

    // The classes, most blocks first; each tried on up to eight of its blocks.
    const auto classes = ClassBlocks(blocks);
    std::vector<std::vector<Block>> groupBlocks;
    for (std::size_t c = 0; c < ScheduleLength; ++c) {
        if (!classes[c].empty()) {
            result.classes.push_back(static_cast<int>(c));
        }
    }
    std::stable_sort(result.classes.begin(), result.classes.end(), [&](int a, int b) {
        return classes[static_cast<std::size_t>(a)].size() >
               classes[static_cast<std::size_t>(b)].size();
    });
    for (int c : result.classes) {
        groupBlocks.emplace_back();
        const auto& indices = classes[static_cast<std::size_t>(c)];
        for (std::size_t i = 0; i < std::min(indices.size(), MaxTextProbes); ++i) {
            Block b;
            std::copy_n(ciphertext.begin() + static_cast<long>(8 * indices[i]), 8, b.begin());
            groupBlocks.back().push_back(b);
        }
    }
    std::vector<TextProbeGroup> groups(groupBlocks.begin(), groupBlocks.end());
    const double chance = ChanceOfText(groups);
    if (chance * static_cast<double>(range.Size()) > MaxChanceMatches) {
        throw std::invalid_argument(
            "the ciphertext holds " + std::to_string(blocks) +
            (blocks == 1 ? " whole block" : " whole blocks") +
            ", too few to tell text from chance: about " +
            std::to_string(static_cast<std::uint64_t>(chance * static_cast<double>(range.Size()))) +
            " of the seeds searched would decrypt it to text bytes; fewer positions "
            "(--positions) or known text can still search it");
    }

    auto run = SearchInChunks<TextKeyCandidate, std::vector<TextSeedMatch>>(
        range, options.threads, options.cancel, options.progress, start,
        [&](std::uint64_t first, std::uint64_t count, std::vector<TextSeedMatch>& matches,
            std::vector<TextKeyCandidate>& found) {
            matches.clear();
            MatchTextSeeds(first, count, groups, result.path, matches);
            for (const TextSeedMatch& match : matches) {
                if (auto key = BestKey(match, result.classes, ciphertext, blocks)) {
                    found.push_back(std::move(*key));
                }
            }
            // Only the best few are kept.
            if (found.size() > 4 * MaxTextCandidates) {
                std::sort(found.begin(), found.end(), Better);
                found.resize(MaxTextCandidates);
            }
        });
    result.threads = run.threads;
    result.seedsSearched = run.searched;
    result.searchedUpTo = run.searchedUpTo;
    result.cancelled = run.cancelled;
    std::vector<TextKeyCandidate>& candidates = run.candidates;
    std::sort(candidates.begin(), candidates.end(), Better);
    candidates.resize(std::min(candidates.size(), MaxTextCandidates));
    result.candidates = std::move(candidates);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

}  // namespace jiami
