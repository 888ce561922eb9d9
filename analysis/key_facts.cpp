// SPDX-License-Identifier: MIT
#include "analysis/key_facts.h"

namespace jiami {

KeyFacts ReadKeyFacts(const KeyTables& key) {
    const CipherTables& t = key.Tables();
    KeyFacts facts;
    for (int j = 0; j < 256; ++j) {
        int value = 0;
        for (int k = 0; k < 8; ++k) {
            value |= ToPlainForm(t.SubstitutionBitTable[j][k]) << k;
        }
        facts.substitution[static_cast<std::size_t>(j)] = value;
        if (value == j) {
            facts.sboxFixedPoints.push_back(j);
        }
    }

    bool seen[64] = {};
    for (int start = 0; start < 64; ++start) {
        if (seen[start]) {
            continue;
        }
        std::vector<int> cycle;
        for (int bit = start; !seen[bit]; bit = t.InverseBitPermutation[bit]) {
            seen[bit] = true;
            cycle.push_back(bit);
        }
        if (cycle.size() == 1) {
            facts.permutationFixedBits.push_back(start);
        } else {
            facts.permutationCycles.push_back(std::move(cycle));
        }
    }

    for (std::size_t phase = 0; phase < ScheduleLength; ++phase) {
        facts.roundsByIndexMod7[phase] = key.RoundCount(phase);
    }
    return facts;
}

}  // namespace jiami
