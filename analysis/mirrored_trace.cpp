// SPDX-License-Identifier: MIT
#include "analysis/mirrored_trace.h"

namespace jiami {

MirroredTrace MirrorTrace(const KeyTables& key, const Block& plaintext, std::uint64_t blockIndex) {
    MirroredTrace mirror;
    mirror.encryption = TraceBlock(key, plaintext, blockIndex, TraceDirection::Encrypt);
    mirror.decryption =
        TraceBlock(key, mirror.encryption.Result(), blockIndex, TraceDirection::Decrypt);
    const int states = mirror.States();
    mirror.statesMatch.reserve(static_cast<std::size_t>(states));
    for (int d = 0; d < states; ++d) {
        mirror.statesMatch.push_back(
            mirror.decryption.steps[static_cast<std::size_t>(d)].block ==
            mirror.encryption.steps[static_cast<std::size_t>(mirror.MirrorState(d))].block);
    }
    return mirror;
}

}  // namespace jiami
