// SPDX-License-Identifier: MIT
// Decryption mirrored under encryption: its state d is encryption's state 2n - 1 - d, and its
// step d is the inverse layer of the encryption step it is said to undo.
#include "analysis/mirrored_trace.h"

#include <gtest/gtest.h>

namespace jiami {
namespace {

TEST(MirroredTraceTest, EveryDecryptionStateLinesUpWithTheEncryptionStateItRestores) {
    const auto key = BuildKeyTables(CipherKey{12345, {0, 9, 3, 1, 4, 1, 5}});
    const Block block{'j', 'i', 'a', 'm', 'i', 0x00, 0xff, 0x80};
    for (std::uint64_t index = 0; index < ScheduleLength; ++index) {
        SCOPED_TRACE(index);
        const MirroredTrace m = MirrorTrace(*key, block, index);
        const int states = 2 * key->RoundCount(index);
        ASSERT_EQ(m.States(), states);
        ASSERT_EQ(static_cast<int>(m.decryption.steps.size()), states);
        EXPECT_EQ(m.decryption.direction, TraceDirection::Decrypt);
        EXPECT_EQ(m.decryption.steps.front().block, m.encryption.Result());
        EXPECT_EQ(m.decryption.Result(), block);
        ASSERT_EQ(static_cast<int>(m.statesMatch.size()), states);
        for (int d = 0; d < states; ++d) {
            SCOPED_TRACE(d);
            EXPECT_TRUE(m.statesMatch[static_cast<std::size_t>(d)]);
            EXPECT_EQ(m.decryption.steps[static_cast<std::size_t>(d)].block,
                      m.encryption.steps[static_cast<std::size_t>(states - 1 - d)].block);
            if (d == 0) {
                continue;
            }
            // The step undone has the same layer, and running it on the state before
            // decryption's step gives that state back.
            const int undone = m.UndoneStep(d);
            const TraceStep& inverse = m.decryption.steps[static_cast<std::size_t>(d)];
            const TraceStep& forward = m.encryption.steps[static_cast<std::size_t>(undone)];
            EXPECT_EQ(inverse.layer, forward.layer);
            Block again;
            if (forward.layer == TraceLayer::Substitute) {
                ColumnSubstitute(*key, inverse.block.data(), again.data());
            } else {
                PermuteBits(*key, inverse.block.data(), again.data());
            }
            EXPECT_EQ(again, m.decryption.steps[static_cast<std::size_t>(d - 1)].block);
        }
    }
}

}  // namespace
}  // namespace jiami
