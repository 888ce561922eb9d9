// SPDX-License-Identifier: MIT
// Every known answer through every form of the cipher: the process-wide network, a KeyTables'
// network and the bulk path, in both directions.
#include <gtest/gtest.h>

#include <vector>

#include "bulk_path.h"
#include "cipher/fast_avx512.h"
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

// Each row in a whole run of the bulk path, where the fast path works in vector registers: the
// row's block at every position with its index's round count.
using KnownAnswersOnBulkPath = test::OnBulkPath<>;

TEST_P(KnownAnswersOnBulkPath, EveryRowInAWholeRun) {
    for (const test::KnownAnswer& row : test::ReadKnownAnswers()) {
        SCOPED_TRACE(::testing::Message()
                     << "known_answers.txt:" << row.line << ":" << row.comment);
        const auto key = BuildKeyTables(row.key);
        std::vector<Block> run(Avx512RunBlocks, row.plaintext);
        EncryptBlocks(*key, run[0].data(), run[0].data(), run.size(), row.blockIndex);
        for (std::size_t k = 0; k < run.size(); k += 7) {
            ASSERT_EQ(run[k], row.ciphertext) << "block " << k << " of the run";
        }
        run.assign(Avx512RunBlocks, row.ciphertext);
        DecryptBlocks(*key, run[0].data(), run[0].data(), run.size(), row.blockIndex);
        for (std::size_t k = 0; k < run.size(); k += 7) {
            ASSERT_EQ(run[k], row.plaintext) << "block " << k << " of the run, decrypt";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, KnownAnswersOnBulkPath, test::BothPaths,
                         [](const auto& param) { return test::PathName(param.param); });

}  // namespace
}  // namespace jiami
