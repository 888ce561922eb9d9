// SPDX-License-Identifier: MIT
#include "analysis/weaknesses.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "analysis/trace.h"

namespace jiami {

namespace {

Block OneRound(const KeyTables& key, const Block& in) {
    Block out;
    ColumnSubstitute(key, in.data(), out.data());
    return out;
}

}  // namespace

KeyWeaknesses MeasureWeaknesses(const KeyTables& key, int randomSamples) {
    KeyWeaknesses w;
    const CipherTables& t = key.Tables();
    for (std::size_t c = 0; c < ScheduleLength; ++c) {
        w.roundCounts[c] = key.RoundCount(c);
        if (t.RoundSchedule[c] == 0) {
            w.oneRoundClasses.push_back(static_cast<int>(c));
        }
    }
    w.oneRoundShare = static_cast<double>(w.oneRoundClasses.size()) / ScheduleLength;
    const ByteSubstitution s = KeyByteSubstitution(key);
    w.sboxOfZero = s[0];
    w.spacesInOneRound = OneRound(key, Block{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    w.nulsInOneRound = OneRound(key, Block{});
    for (std::size_t v = 0; v < 256; ++v) {
        w.sboxFixedPoints += s[v] == v ? 1 : 0;
    }

    const Block ones = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int r = 1; r <= MaxRoundCount; ++r) {
        std::array<int, ScheduleLength> schedule;
        schedule.fill(r - 1);
        Block out;
        EncryptBlock(*WithRoundSchedule(key, schedule), ones.data(), out.data(), 0);
        w.invariantRoundCounts += out == ones ? 1 : 0;
    }
    for (int j = 0; j < 64; ++j) {
        w.permutationFixedBits += t.BitPermutation[j] == j ? 1 : 0;
    }

    w.distinctRoundCounts =
        static_cast<int>(std::set<int>(w.roundCounts.begin(), w.roundCounts.end()).size());
    std::array<int, ScheduleLength> ten;
    ten.fill(MaxRoundCount - 1);
    const Block sample = {'j', 'i', 'a', 'm', 'i', ' ', ':', ')'};
    const BlockTrace trace =
        TraceBlock(*WithRoundSchedule(key, ten), sample, 0, TraceDirection::Encrypt);
    for (int r = 1; r <= MaxRoundCount; ++r) {
        std::array<int, ScheduleLength> schedule;
        schedule.fill(r - 1);
        Block out;
        EncryptBlock(*WithRoundSchedule(key, schedule), sample.data(), out.data(), 0);
        // After the input, each round adds a substitution and, but for the last, a permutation.
        const TraceStep& step = trace.steps[static_cast<std::size_t>(2 * r - 1)];
        w.prefixRoundCounts += step.layer == TraceLayer::Substitute && step.block == out ? 1 : 0;
    }
    w.keyBits = 32 + ScheduleLength * std::log2(10.0);
    w.searchBits = 32;

    w.differentialUniformity = DifferentialUniformity(DifferenceTable(s));
    w.maxLinearBias = MaxLinearBias(LinearTable(s));
    w.random = MeasureRandomSboxes(RandomSboxKind::Uniform, randomSamples);
    return w;
}

}  // namespace jiami
