// SPDX-License-Identifier: MIT
// The column substitution layer: each bit-column of the block, read as a byte (row r gives
// bit r), is replaced through the byte substitution. The replacement is computed, not looked
// up: a matching layer picks the one table row equal to the column, an output layer reads the
// substituted bits off that row.
#include <algorithm>
#include <cstring>

#include "cipher/cipher.h"
#include "cipher/network.h"

namespace jiami {

// The sums over eight columns at once fit one AVX2 register where the processor has it; the
// start-up compiles the fast path through here.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void RunNetwork(const BitTable& match, const BitTable& output, const std::uint8_t* in,
                std::uint8_t* out, SubstitutionFirings* firings) {
    std::uint8_t x[8];
    std::memcpy(x, in, 8);

    // The block's bits in signed form.
    BitMatrix A;
    for (int r = 0; r < 8; ++r) {
        int v = x[r];
        for (int c = 0; c < 8; ++c) {
            A[r][c] = ToSignedForm(v % 2);
            v /= 2;
        }
    }

    // Matching layer, thresholded at 7: the sum is 8 for the one row equal to the column and
    // at most 6 for every other, so exactly one C[j][c] per column is 1. (The loops run over
    // the columns innermost so that the compiler can do eight columns at once.)
    std::int32_t C[256][8];
    for (int j = 0; j < 256; ++j) {
        std::int32_t sum[8] = {};
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                sum[c] += match[j][r] * A[r][c];
            }
        }
        if (firings) {
            for (int c = 0; c < 8; ++c) {
                ColumnFiring& firing = (*firings)[static_cast<std::size_t>(c)];
                if (j == 0) {
                    firing = ColumnFiring{-1, -8};
                }
                if (sum[c] >= 8) {
                    firing.firedUnit = j;
                } else {
                    firing.otherMaxSum = std::max(firing.otherMaxSum, sum[c]);
                }
            }
        }
        for (int c = 0; c < 8; ++c) {
            std::int32_t excess = sum[c] - 7;
            C[j][c] = excess <= 0 ? 0 : excess;
        }
    }

    // Output weights: the transposed output table, as a signed copy.
    std::int32_t W[8][256];
    for (int k = 0; k < 8; ++k) {
        for (int j = 0; j < 256; ++j) {
            W[k][j] = ToSignedForm(output[j][k]);
        }
    }

    // Output layer: each sum meets a single 1 in C, so it is +1 or -1.
    BitMatrix F;
    for (int k = 0; k < 8; ++k) {
        std::int32_t sum[8] = {};
        for (int j = 0; j < 256; ++j) {
            for (int c = 0; c < 8; ++c) {
                sum[c] += W[k][j] * C[j][c];
            }
        }
        for (int c = 0; c < 8; ++c) {
            F[k][c] = ToPlainForm(sum[c]);
        }
    }

    for (int k = 0; k < 8; ++k) {
        int byte = 0;
        for (int c = 0; c < 8; ++c) {
            byte += F[k][c] << c;
        }
        out[k] = static_cast<std::uint8_t>(byte);
    }
}

// A KeyTables never changes: its network runs on the working copy converted when it was built.
void ColumnSubstitute(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                      SubstitutionFirings* firings) {
    const CipherTables& t = KeyTablesAccess::Signed(key);
    RunNetwork(t.ByteBitTable, t.SubstitutionBitTable, in, out, firings);
}

void ColumnSubstituteInverse(const KeyTables& key, const std::uint8_t* in, std::uint8_t* out,
                             SubstitutionFirings* firings) {
    const CipherTables& t = KeyTablesAccess::Signed(key);
    RunNetwork(t.SubstitutionBitTable, t.ByteBitTable, in, out, firings);
}

}  // namespace jiami
