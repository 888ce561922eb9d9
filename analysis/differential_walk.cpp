// SPDX-License-Identifier: MIT
#include "analysis/differential_walk.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "analysis/block_bits.h"

namespace jiami {

namespace {

// Partial trails kept at each round, and the output differences tried per active column.
constexpr std::size_t Beam = 32;
constexpr std::size_t ChoicesPerColumn = 4;

int ColumnOf(std::uint64_t word, int c) {
    int v = 0;
    for (int r = 0; r < 8; ++r) {
        v |= static_cast<int>(word >> (8 * r + c) & 1) << r;
    }
    return v;
}

std::uint64_t WithColumn(std::uint64_t word, int c, int value) {
    word &= ~ColumnBits(c);
    for (int r = 0; r < 8; ++r) {
        word |= std::uint64_t{static_cast<unsigned>(value) >> r & 1u} << (8 * r + c);
    }
    return word;
}

std::uint64_t Permute(const KeyTables& key, std::uint64_t word) {
    std::uint64_t out = 0;
    for (int j = 0; j < 64; ++j) {
        out |= (word >> key.Tables().BitPermutation[j] & 1) << j;
    }
    return out;
}

struct Trail {
    double logProbability = 0;           // natural log
    std::vector<std::uint64_t> outputs;  // after each round's substitution
};

// The likeliest outputs of one round's substitution from `in`, best first: column by column,
// keeping the Beam best partial choices.
std::vector<std::pair<double, std::uint64_t>> RoundOutputs(
    const SboxTable& ddt, const std::vector<std::array<int, ChoicesPerColumn>>& best,
    std::uint64_t in) {
    std::vector<std::pair<double, std::uint64_t>> partial = {{0.0, 0}};
    for (int c = 0; c < 8; ++c) {
        const int a = ColumnOf(in, c);
        if (a == 0) {
            continue;
        }
        std::vector<std::pair<double, std::uint64_t>> next;
        for (const auto& [logP, word] : partial) {
            for (int b : best[static_cast<std::size_t>(a)]) {
                const int count = ddt[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
                if (count > 0) {
                    next.emplace_back(logP + std::log(count / 256.0), WithColumn(word, c, b));
                }
            }
        }
        std::sort(next.begin(), next.end(), [](const auto& x, const auto& y) {
            return x.first > y.first || (x.first == y.first && x.second < y.second);
        });
        next.resize(std::min(next.size(), Beam));
        partial = std::move(next);
    }
    return partial;
}

}  // namespace

std::uint64_t LikeliestColumnDifference(const SboxTable& ddt) {
    int bestA = 1;
    int bestCount = -1;
    for (int a = 1; a < 256; ++a) {
        const auto& row = ddt[static_cast<std::size_t>(a)];
        const int most = *std::max_element(row.begin(), row.end());
        if (most > bestCount) {
            bestCount = most;
            bestA = a;
        }
    }
    return WithColumn(0, 0, bestA);
}

DifferentialWalk WalkDifference(const KeyTables& key, std::uint64_t difference, int rounds,
                                std::uint64_t pairs, std::uint64_t seed) {
    if (difference == 0) {
        throw std::invalid_argument("the input difference must not be 0");
    }
    if (rounds < 1 || rounds > MaxRoundCount) {
        throw std::invalid_argument("the round count must be 1 to 10");
    }
    const SboxTable ddt = DifferenceTable(KeyByteSubstitution(key));
    std::vector<std::array<int, ChoicesPerColumn>> best(256);
    for (std::size_t a = 0; a < 256; ++a) {
        std::array<int, 256> order;
        for (int b = 0; b < 256; ++b) {
            order[static_cast<std::size_t>(b)] = b;
        }
        std::partial_sort(order.begin(), order.begin() + ChoicesPerColumn, order.end(),
                          [&](int x, int y) {
                              const int cx = ddt[a][static_cast<std::size_t>(x)];
                              const int cy = ddt[a][static_cast<std::size_t>(y)];
                              return cx > cy || (cx == cy && x < y);
                          });
        std::copy_n(order.begin(), ChoicesPerColumn, best[a].begin());
    }

    // The trail: a beam over whole rounds.
    std::vector<Trail> trails = {Trail{}};
    for (int r = 0; r < rounds; ++r) {
        std::vector<Trail> next;
        for (const Trail& trail : trails) {
            const std::uint64_t in =
                trail.outputs.empty() ? difference : Permute(key, trail.outputs.back());
            for (const auto& [logP, out] : RoundOutputs(ddt, best, in)) {
                Trail longer = trail;
                longer.logProbability += logP;
                longer.outputs.push_back(out);
                next.push_back(std::move(longer));
            }
        }
        std::sort(next.begin(), next.end(), [](const Trail& x, const Trail& y) {
            return x.logProbability > y.logProbability ||
                   (x.logProbability == y.logProbability && x.outputs < y.outputs);
        });
        // One trail per difference reached: two that meet go on alike.
        std::vector<Trail> kept;
        for (Trail& t : next) {
            if (kept.size() == Beam) {
                break;
            }
            if (std::none_of(kept.begin(), kept.end(), [&](const Trail& k) {
                    return k.outputs.back() == t.outputs.back();
                })) {
                kept.push_back(std::move(t));
            }
        }
        trails = std::move(kept);
    }
    const Trail& trail = trails.front();

    DifferentialWalk walk;
    walk.inputDifference = difference;
    walk.seed = seed;
    std::mt19937_64 generator(seed);
    std::vector<std::uint8_t> first(static_cast<std::size_t>(pairs) * BlockSize);
    for (std::size_t i = 0; i < pairs; ++i) {
        StoreLittleEndian64(first.data() + 8 * i, generator());
    }
    std::vector<std::uint8_t> second(first.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        StoreLittleEndian64(second.data() + 8 * i,
                            LoadLittleEndian64(first.data() + 8 * i) ^ difference);
    }
    std::vector<std::uint8_t> a(first.size());
    std::vector<std::uint8_t> b(first.size());
    double logP = 0;
    std::uint64_t in = difference;
    for (int r = 1; r <= rounds; ++r) {
        DifferentialRound round;
        round.round = r;
        round.inputDifference = in;
        round.outputDifference = trail.outputs[static_cast<std::size_t>(r - 1)];
        for (int c = 0; c < 8; ++c) {
            DifferentialColumn& column = round.columns[static_cast<std::size_t>(c)];
            column.in = ColumnOf(in, c);
            column.out = ColumnOf(round.outputDifference, c);
            column.count =
                ddt[static_cast<std::size_t>(column.in)][static_cast<std::size_t>(column.out)];
            if (column.in != 0) {
                logP += std::log(column.count / 256.0);
            }
        }
        round.predicted = std::exp(logP);

        std::array<int, ScheduleLength> schedule;
        schedule.fill(r - 1);
        const auto tables = WithRoundSchedule(key, schedule);
        EncryptBlocks(*tables, first.data(), a.data(), pairs, 0);
        EncryptBlocks(*tables, second.data(), b.data(), pairs, 0);
        for (std::size_t i = 0; i < pairs; ++i) {
            if ((LoadLittleEndian64(a.data() + 8 * i) ^ LoadLittleEndian64(b.data() + 8 * i)) ==
                round.outputDifference) {
                ++round.followed;
            }
        }
        round.pairs = pairs;
        round.measured =
            pairs == 0 ? 0 : static_cast<double>(round.followed) / static_cast<double>(pairs);
        walk.rounds.push_back(round);
        in = Permute(key, round.outputDifference);
    }
    return walk;
}

}  // namespace jiami
