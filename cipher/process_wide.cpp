// SPDX-License-Identifier: MIT
// The process-wide tables: a copy of the plain tables of the key built last, and every call
// forwarded to that key's KeyTables.
#include "cipher/process_wide.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "cipher/network.h"

namespace jiami {

CipherTables Tables{};

namespace {

// The key behind `Tables`; null until BuildCipherTables.
std::shared_ptr<const KeyTables> ProcessKeyTables;

const KeyTables& ProcessWideKeyTables() {
    if (!ProcessKeyTables) {
        throw std::logic_error("the cipher tables are not built");
    }
    return *ProcessKeyTables;
}

// The original layers converted the bit tables they read to signed form in place, the forward
// substitution the byte bits, the inverse both; `Tables` keeps changing so, for code that
// looks at it after a substitution, though the network now reads the key's own signed copy.
void SignForwardTables() {
    ConvertToSignedForm(Tables.ByteBitTable);
}

void SignInverseTables() {
    ConvertToSignedForm(Tables.SubstitutionBitTable);
    ConvertToSignedForm(Tables.ByteBitTable);
}

}  // namespace

void BuildCipherTables(const CipherKey& key) {
    std::shared_ptr<const KeyTables> built = BuildKeyTables(key);
    Tables = built->Tables();
    ProcessKeyTables = std::move(built);
}

int RoundCount(std::uint64_t blockIndex) {
    return ProcessWideKeyTables().RoundCount(blockIndex);
}

void ColumnSubstitute(const std::uint8_t* in, std::uint8_t* out) {
    const KeyTables& key = ProcessWideKeyTables();
    SignForwardTables();
    ColumnSubstitute(key, in, out);
}

void ColumnSubstituteInverse(const std::uint8_t* in, std::uint8_t* out) {
    const KeyTables& key = ProcessWideKeyTables();
    SignInverseTables();
    ColumnSubstituteInverse(key, in, out);
}

void PermuteBits(const std::uint8_t* in, std::uint8_t* out) {
    PermuteBits(ProcessWideKeyTables(), in, out);
}

void PermuteBitsInverse(const std::uint8_t* in, std::uint8_t* out) {
    PermuteBitsInverse(ProcessWideKeyTables(), in, out);
}

void EncryptBlock(const std::uint8_t* in, std::uint8_t* out, std::uint64_t blockIndex) {
    const KeyTables& key = ProcessWideKeyTables();
    SignForwardTables();
    EncryptBlock(key, in, out, blockIndex);
}

void DecryptBlock(const std::uint8_t* in, std::uint8_t* out, std::uint64_t blockIndex) {
    const KeyTables& key = ProcessWideKeyTables();
    SignInverseTables();
    DecryptBlock(key, in, out, blockIndex);
}

void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount,
                   std::uint64_t firstBlockIndex) {
    EncryptBlocks(ProcessWideKeyTables(), in, out, blockCount, firstBlockIndex);
}

void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blockCount,
                   std::uint64_t firstBlockIndex) {
    DecryptBlocks(ProcessWideKeyTables(), in, out, blockCount, firstBlockIndex);
}

}  // namespace jiami
