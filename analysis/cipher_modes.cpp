// SPDX-License-Identifier: MIT
#include "analysis/cipher_modes.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/block_bits.h"

namespace jiami {

const char* CipherModeName(CipherMode mode) noexcept {
    switch (mode) {
        case CipherMode::Position:
            return "position";
        case CipherMode::Fixed:
            return "fixed";
        case CipherMode::Chained:
            return "chained";
    }
    return "";
}

std::optional<CipherMode> ParseCipherMode(std::string_view name) noexcept {
    for (const CipherMode mode : {CipherMode::Position, CipherMode::Fixed, CipherMode::Chained}) {
        if (name == CipherModeName(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

namespace {

std::shared_ptr<const KeyTables> ModeKey(std::shared_ptr<const KeyTables> key, CipherMode mode,
                                         int fixedRounds) {
    if (mode != CipherMode::Fixed) {
        return key;
    }
    if (fixedRounds < 1 || fixedRounds > MaxRoundCount) {
        throw std::invalid_argument("a fixed round count is 1 to 10");
    }
    std::array<int, ScheduleLength> schedule;
    schedule.fill(fixedRounds - 1);
    return WithRoundSchedule(*key, schedule);
}

}  // namespace

ModeEncryptor::ModeEncryptor(std::shared_ptr<const KeyTables> key, CipherMode mode, int fixedRounds)
    : key_(ModeKey(std::move(key), mode, fixedRounds)), mode_(mode) {}

void ModeEncryptor::Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount) {
    if (mode_ != CipherMode::Chained) {
        EncryptBlocks(*key_, in, out, blockCount, nextIndex_);
        nextIndex_ += blockCount;
        return;
    }
    // Each block waits for the one before: one block at a time, on the bulk path's lookups.
    for (std::size_t k = 0; k < blockCount; ++k) {
        const std::uint64_t word =
            LoadLittleEndian64(in + k * BlockSize) ^ LoadLittleEndian64(previous_.data());
        Block block = WordBlock(word);
        EncryptBlocks(*key_, block.data(), previous_.data(), 1, nextIndex_++);
        std::copy(previous_.begin(), previous_.end(), out + k * BlockSize);
    }
}

std::string EncryptInMode(std::shared_ptr<const KeyTables> key, const std::string& bytes,
                          CipherMode mode, int fixedRounds) {
    std::string cipher = bytes;
    ModeEncryptor encryptor(std::move(key), mode, fixedRounds);
    encryptor.Encrypt(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                      reinterpret_cast<std::uint8_t*>(cipher.data()), bytes.size() / BlockSize);
    return cipher;
}

ModePatterns FindModePatterns(const std::string& bytes, const std::string& cipher, CipherMode mode,
                              int fixedRounds) {
    ModePatterns patterns;
    patterns.mode = mode;
    patterns.fixedRounds = mode == CipherMode::Fixed ? fixedRounds : 0;
    patterns.plaintext =
        FindBlockPatterns(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    patterns.ciphertext =
        FindBlockPatterns(reinterpret_cast<const std::uint8_t*>(cipher.data()), cipher.size());
    return patterns;
}

}  // namespace jiami
