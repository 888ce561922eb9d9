// Every known answer through every form of the cipher: the process-wide network, a KeyTables'
// network and the bulk path, in both directions.
#include <gtest/gtest.h>

#include "known_answers.h"
#include "test_support.h"

namespace jiami {
namespace {

TEST(KnownAnswers, EveryFormOfTheCipherGivesEachRow) {
    for (const test::KnownAnswer& row : test::ReadKnownAnswers()) {
        SCOPED_TRACE(::testing::Message()
                     << "known_answers.txt:" << row.line << ":" << row.comment);
        const auto key = BuildKeyTables(row.key);
        Block out;
        EncryptBlock(*key, row.plaintext.data(), out.data(), row.blockIndex);
        EXPECT_EQ(out, row.ciphertext) << "KeyTables network";
        DecryptBlock(*key, row.ciphertext.data(), out.data(), row.blockIndex);
        EXPECT_EQ(out, row.plaintext) << "KeyTables network, decrypt";
        EncryptBlocks(*key, row.plaintext.data(), out.data(), 1, row.blockIndex);
        EXPECT_EQ(out, row.ciphertext) << "bulk path";
        DecryptBlocks(*key, row.ciphertext.data(), out.data(), 1, row.blockIndex);
        EXPECT_EQ(out, row.plaintext) << "bulk path, decrypt";

        BuildCipherTables(row.key);
        EXPECT_EQ(test::Encrypt(row.plaintext, row.blockIndex), row.ciphertext) << "process-wide";
        EXPECT_EQ(test::Decrypt(row.ciphertext, row.blockIndex), row.plaintext)
            << "process-wide, decrypt";
    }
}

}  // namespace
}  // namespace jiami
