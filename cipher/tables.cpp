// SPDX-License-Identifier: MIT
// A key's tables: drawn from its generator, then the network's signed copy and the bulk path.
#include <stdexcept>
#include <utility>

#include "cipher/cipher.h"
#include "cipher/fast.h"
#include "cipher/generator.h"
#include "cipher/network.h"

namespace jiami {

namespace {

void CheckSchedule(const std::array<int, ScheduleLength>& schedule) {
    for (int rounds : schedule) {
        if (rounds < 0 || rounds > 9) {
            throw std::invalid_argument("a round schedule entry must be a digit 0 to 9");
        }
    }
}

void FillBits(std::int32_t (&row)[8], int value) {
    for (int k = 0; k < 8; ++k) {
        row[k] = value % 2;
        value /= 2;
    }
}

}  // namespace

void DrawCipherTables(const CipherKey& key, CipherTables& t) {
    Generator generator(key.seed);

    // The order of the draws fixes the tables: 402 of Random(63), then 402 of Random(255).
    // Neither range reaches the last position, so bit 63 and byte value 255 stay fixed.
    for (int i = 0; i < 64; ++i) {
        t.BitPermutation[i] = i;
    }
    for (int swap = 0; swap < 201; ++swap) {
        int a = generator.Random(63);
        int b = generator.Random(63);
        std::swap(t.BitPermutation[a], t.BitPermutation[b]);
    }
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            if (t.BitPermutation[j] == i) {
                t.InverseBitPermutation[i] = j;
            }
        }
    }

    for (int j = 0; j < 256; ++j) {
        FillBits(t.ByteBitTable[j], j);
    }
    int byteSubstitution[256];
    for (int j = 0; j < 256; ++j) {
        byteSubstitution[j] = j;
    }
    for (int swap = 0; swap < 201; ++swap) {
        int a = generator.Random(255);
        int b = generator.Random(255);
        std::swap(byteSubstitution[a], byteSubstitution[b]);
    }
    for (int j = 0; j < 256; ++j) {
        FillBits(t.SubstitutionBitTable[j], byteSubstitution[j]);
    }
    t.RoundSchedule = key.RoundSchedule;
}

KeyTables::KeyTables(const CipherKey& key) : plain_{}, signed_{} {
    CheckSchedule(key.RoundSchedule);
    DrawCipherTables(key, plain_);
    Complete();
}

KeyTables::KeyTables(const KeyTables& tables, const std::array<int, ScheduleLength>& roundSchedule)
    : plain_(tables.plain_), signed_{} {
    CheckSchedule(roundSchedule);
    plain_.RoundSchedule = roundSchedule;
    Complete();
}

// Every constructor ends here, so a compiled form built here is there for every KeyTables.
void KeyTables::Complete() {
    signed_ = plain_;
    ConvertToSignedForm(signed_.ByteBitTable);
    ConvertToSignedForm(signed_.SubstitutionBitTable);
    // The bulk path is compiled from what the network computes, not from the tables directly.
    const NetworkReading reading = ReadNetwork(*this);
    fast_ = CompileFastTables(reading);
}

KeyTables::~KeyTables() = default;

std::shared_ptr<const KeyTables> BuildKeyTables(const CipherKey& key) {
    return std::make_shared<const KeyTables>(key);
}

std::shared_ptr<const KeyTables> WithRoundSchedule(
    const KeyTables& key, const std::array<int, ScheduleLength>& roundSchedule) {
    return std::make_shared<const KeyTables>(key, roundSchedule);
}

}  // namespace jiami
