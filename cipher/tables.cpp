// SPDX-License-Identifier: MIT
// A key's tables: drawn from its generator, then the network's signed copy and the bulk path.
#include <array>
#include <cstddef>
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
    // The draws, their order and their swaps are those of DrawTableSwaps, which the key search
    // derives its tables with too.
    for (int i = 0; i < 64; ++i) {
        t.BitPermutation[i] = i;
    }
    int byteSubstitution[256];
    for (int j = 0; j < 256; ++j) {
        byteSubstitution[j] = j;
    }
    std::array<Generator, 1> generator{Generator(key.seed)};
    DrawTableSwaps(
        generator,
        [&](std::size_t, int a, int b) { std::swap(t.BitPermutation[a], t.BitPermutation[b]); },
        [&](std::size_t, int a, int b) { std::swap(byteSubstitution[a], byteSubstitution[b]); });

    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            if (t.BitPermutation[j] == i) {
                t.InverseBitPermutation[i] = j;
            }
        }
    }
    for (int j = 0; j < 256; ++j) {
        FillBits(t.ByteBitTable[j], j);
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
