// SPDX-License-Identifier: MIT
// A block's encryption and the decryption of its ciphertext, step against step: decryption
// runs the inverse steps in the reverse order, so its state d is encryption's state
// 2 * rounds - 1 - d, and its step d undoes encryption's step 2 * rounds - d.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/trace.h"
#include "cipher/cipher.h"

namespace jiami {

struct MirroredTrace {
    BlockTrace encryption;  // of the block
    BlockTrace decryption;  // of encryption.Result(), with the same index
    // [d]: whether decryption state d equals the encryption state it mirrors (always, for a
    // sound cipher).
    std::vector<bool> statesMatch;

    int States() const noexcept { return static_cast<int>(encryption.steps.size()); }
    // The encryption state that decryption state d stands beside.
    int MirrorState(int decryptionState) const noexcept { return States() - 1 - decryptionState; }
    // The encryption step (the layer that made its state) that decryption step d (1..) undoes.
    int UndoneStep(int decryptionStep) const noexcept { return States() - decryptionStep; }
};

MirroredTrace MirrorTrace(const KeyTables& key, const Block& plaintext, std::uint64_t blockIndex);

}  // namespace jiami
