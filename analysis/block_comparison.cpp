// SPDX-License-Identifier: MIT
#include "analysis/block_comparison.h"

#include <algorithm>
#include <bit>

#include "analysis/block_bits.h"

namespace jiami {

// Traces two blocks in one direction, each under its own key and index, then lines the traces up
// state by state and records the xor and the number of differing bits. When one trace is shorter,
// its last state is held against the rest of the longer one.
BlockComparison CompareBlocks(const KeyTables& keyA, const Block& a, std::uint64_t indexA,
                              const KeyTables& keyB, const Block& b, std::uint64_t indexB,
                              TraceDirection direction) {
    BlockComparison comparison;
    comparison.direction = direction;
    comparison.a = TraceBlock(keyA, a, indexA, direction);
    comparison.b = TraceBlock(keyB, b, indexB, direction);
    const std::vector<TraceStep>& stepsA = comparison.a.steps;
    const std::vector<TraceStep>& stepsB = comparison.b.steps;
    const std::size_t states = std::max(stepsA.size(), stepsB.size());
    comparison.steps.reserve(states);
    for (std::size_t s = 0; s < states; ++s) {
        // With 4 and 6 steps, s = 5 still reads step 3 of the shorter trace. Each trace needs at
        // least one step, since size() - 1 wraps at zero.
        const TraceStep& stepA = stepsA[std::min(s, stepsA.size() - 1)];
        const TraceStep& stepB = stepsB[std::min(s, stepsB.size() - 1)];
        // Both traces have the same layers in the same places; the longer one names the step.
        const TraceStep& named = stepsA.size() >= stepsB.size() ? stepA : stepB;
        ComparisonStep step;
        step.layer = named.layer;
        step.round = named.round;
        step.a = stepA.block;
        step.b = stepB.block;
        step.difference = BlockWord(step.a) ^ BlockWord(step.b);
        step.differingBits = std::popcount(step.difference);
        comparison.steps.push_back(step);
    }
    return comparison;
}

}  // namespace jiami
