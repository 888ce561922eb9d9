// SPDX-License-Identifier: MIT
#include "analysis/avalanche.h"

#include <gtest/gtest.h>

#include <bit>
#include <numeric>

#include "analysis/block_bits.h"
#include "test_support.h"

namespace jiami {
namespace {

// Checks the avalanche of single blocks and the bulk statistics built on the same idea. The first
// test fixes what one trace must look like; the next uses such traces as a slow reference for the
// counts of MeasureAvalanche. The rest check that the statistics agree among themselves, repeat
// for a seed, and behave as expected when cancelled, when the callback throws and at the limits of
// their input.
TEST(TraceAvalanche, TheFirstSubstitutionChangesOnlyTheFlippedBitsColumn) {
    const auto key = BuildKeyTables();
    for (const Block& x : test::RandomBlocks(10)) {
        for (int bit = 0; bit < 64; ++bit) {
            const BlockAvalanche a = TraceAvalanche(*key, x, 5, bit, TraceDirection::Encrypt);
            ASSERT_EQ(a.difference.size(), a.original.steps.size());
            // Entry 0 is the input difference, so it holds just the flipped bit; entries 1 and 2
            // follow the first substitution and permutation.
            ASSERT_EQ(a.difference[0], std::uint64_t{1} << bit);
            // The substitution is one to one, so a changed column must give a changed result. The
            // next check keeps the change inside that column: for bit 19 it is column 3, the bits
            // whose number leaves 3 when divided by 8.
            ASSERT_NE(a.difference[1], 0u);
            ASSERT_EQ(a.difference[1] & ~ColumnBits(bit % 8), 0u) << "bit " << bit;
            // A permutation moves the changed bits without adding any.
            ASSERT_EQ(std::popcount(a.difference[2]), std::popcount(a.difference[1]));
        }
    }
    // 64 and -1 are the nearest values outside the 64 bits.
    EXPECT_THROW(TraceAvalanche(*key, Block{}, 0, 64, TraceDirection::Encrypt), std::out_of_range);
    EXPECT_THROW(TraceAvalanche(*key, Block{}, 0, -1, TraceDirection::Encrypt), std::out_of_range);
}

// The seed is fixed at 7, so runs repeat, and the sample-by-sample test must pass the same 7 to
// AvalancheSampleBlock.
AvalancheOptions Options(std::uint64_t samples, unsigned threads, int sacRounds = 4) {
    AvalancheOptions options;
    options.samples = samples;
    options.threads = threads;
    options.sacRounds = sacRounds;
    options.seed = 7;
    return options;
}

// The samples one by one through the network, counted the same way.
TEST(MeasureAvalanche, CountsWhatTheNetworkGivesSampleBySample) {
    const auto key = BuildKeyTables();
    const std::uint64_t samples = 300;
    for (TraceDirection direction : {TraceDirection::Encrypt, TraceDirection::Decrypt}) {
        AvalancheOptions options = Options(samples, 3, 2);
        options.direction = direction;
        const AvalancheStatistics measured = MeasureAvalanche(*key, options);
        ASSERT_EQ(measured.samples, samples);
        EXPECT_FALSE(measured.cancelled);
        for (int rounds = 1; rounds <= MaxRoundCount; ++rounds) {
            std::array<int, 7> schedule;
            // An entry is the round count less one. Filling the schedule with it gives every block
            // the same number of rounds, so index 0 serves for each trace below.
            schedule.fill(rounds - 1);
            const auto fixed = WithRoundSchedule(*key, schedule);
            // 65 buckets, because from 0 to 64 bits can change.
            std::array<std::uint64_t, 65> histogram{};
            std::array<std::array<std::uint64_t, 64>, 64> flips{};
            for (std::uint64_t k = 0; k < samples; ++k) {
                // Takes the same block and flipped bit that sample k has in the measurement. That
                // makes exact comparison possible, with no statistical tolerance.
                const BlockAvalanche a = TraceAvalanche(*fixed, AvalancheSampleBlock(7, k), 0,
                                                        AvalancheSampleBit(k), direction);
                const std::uint64_t changed = a.difference.back();
                ++histogram[static_cast<std::size_t>(std::popcount(changed))];
                for (int j = 0; j < 64; ++j) {
                    // The row is the flipped input bit and the column the output bit, as in
                    // sacFlips.
                    flips[static_cast<std::size_t>(a.bit)][static_cast<std::size_t>(j)] +=
                        (changed >> j) & 1;
                }
            }
            const RoundAvalanche& round = measured.byRounds[static_cast<std::size_t>(rounds - 1)];
            EXPECT_EQ(round.rounds, rounds);
            EXPECT_EQ(round.histogram, histogram) << rounds << " rounds";
            // The options ask for the matrix at 2 rounds, so only that pass of the loop has
            // something to compare it with. The histograms are compared for every round count.
            if (rounds == 2) {
                EXPECT_EQ(measured.sacFlips, flips);
            }
        }
    }
}

TEST(MeasureAvalanche, MeanHistogramAndMatrixRowsAgree) {
    const auto key = BuildKeyTables(CipherKey{99u, {3, 1, 4, 1, 5, 9, 2}});
    const AvalancheStatistics s = MeasureAvalanche(*key, Options(20000, 4, 3));
    ASSERT_EQ(s.samples, 20000u);
    EXPECT_EQ(s.sacRounds, 3);
    for (const RoundAvalanche& round : s.byRounds) {
        std::uint64_t count = 0;
        std::uint64_t bits = 0;
        for (std::size_t n = 0; n <= 64; ++n) {
            count += round.histogram[n];
            bits += n * round.histogram[n];
        }
        EXPECT_EQ(count, s.samples);
        // The mean must follow from the histogram. Two samples with 3 and 5 changed bits would
        // give bits = 8 and count = 2, so a mean of 4.
        EXPECT_DOUBLE_EQ(round.meanChangedBits, static_cast<double>(bits) / count);
        EXPECT_EQ(round.histogram[0], 0u) << "a permutation of blocks never maps two to one";
    }
    // One round changes one column: at most 8 bits.
    for (std::size_t n = 9; n <= 64; ++n) {
        EXPECT_EQ(s.byRounds[0].histogram[n], 0u);
    }
    // The matrix rows, weighted by how often each input bit was flipped, sum to the mean.
    double weighted = 0;
    std::uint64_t trials = 0;
    for (int i = 0; i < 64; ++i) {
        double row = 0;
        for (int j = 0; j < 64; ++j) {
            row += s.SacProbability(i, j);
        }
        // A row's sum is the mean number of changed bits when input bit i is flipped; times its
        // trials it is a total again. A row sum of 20 over 100 trials stands for 2000 changed
        // bits.
        weighted += row * static_cast<double>(s.sacTrials[static_cast<std::size_t>(i)]);
        trials += s.sacTrials[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(trials, s.samples);
    // Index 2 is 3 rounds, the count the matrix was measured at. The tolerance covers only
    // rounding in the sums.
    EXPECT_NEAR(weighted / static_cast<double>(s.samples), s.byRounds[2].meanChangedBits, 1e-9);
    // More rounds spread a flipped bit further, towards half the block.
    EXPECT_LT(s.byRounds[0].meanChangedBits, s.byRounds[9].meanChangedBits);
    EXPECT_NEAR(s.byRounds[9].meanChangedBits, 32, 2);
}

TEST(MeasureAvalanche, RepeatsForTheSameSeedWhateverTheThreads) {
    const auto key = BuildKeyTables();
    // 10001 is not a multiple of 7, so seven threads cannot get equal shares. The counts are whole
    // numbers, so the order in which shares are added must not show in the result.
    const AvalancheStatistics one = MeasureAvalanche(*key, Options(10001, 1));
    const AvalancheStatistics many = MeasureAvalanche(*key, Options(10001, 7));
    for (std::size_t r = 0; r < MaxRoundCount; ++r) {
        EXPECT_EQ(one.byRounds[r].histogram, many.byRounds[r].histogram);
    }
    EXPECT_EQ(one.sacFlips, many.sacFlips);
    // Only the seed differs from the run before, which shows that the seed does affect the
    // samples.
    AvalancheOptions other = Options(10001, 7);
    other.seed = 8;
    EXPECT_NE(MeasureAvalanche(*key, other).sacFlips, one.sacFlips);
}

TEST(MeasureAvalanche, ReportsProgressAndStopsWhenCancelled) {
    const auto key = BuildKeyTables();
    AvalancheOptions options = Options(200000, 2);
    std::uint64_t last = 0;
    int calls = 0;
    // Progress may repeat a value but not go back, and the last call must report the full count.
    // The callback changes plain variables, so the test relies on calls that do not overlap.
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, 200000u);
        EXPECT_GE(done, last);
        last = done;
        ++calls;
    };
    MeasureAvalanche(*key, options);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(last, 200000u);

    // The flag is set before the run starts, so no sample may be counted. The options hold only
    // its address, so it has to outlive the calls.
    std::atomic<bool> cancel{true};
    options.cancel = &cancel;
    // The same callback is used again and a new run starts from the beginning; without the reset
    // its check against the previous 200000 would fail.
    last = 0;
    const AvalancheStatistics stopped = MeasureAvalanche(*key, options);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.samples, 0u);

    // Cancelled from the progress callback, part way.
    cancel = false;
    options.progress = [&](std::uint64_t done, std::uint64_t) {
        // Waits for some finished work before cancelling, and the sample count below is large
        // enough to leave plenty undone.
        if (done > 0) {
            cancel = true;
        }
    };
    options.samples = 50'000'000;
    const AvalancheStatistics part = MeasureAvalanche(*key, options);
    EXPECT_TRUE(part.cancelled);
    EXPECT_LT(part.samples, options.samples);
    // A partial result must still be consistent: the samples reported are exactly those in the
    // histogram, here the one for 5 rounds.
    std::uint64_t counted = 0;
    for (std::uint64_t n : part.byRounds[4].histogram) {
        counted += n;
    }
    EXPECT_EQ(counted, part.samples);
}

TEST(MeasureAvalanche, AFailingProgressCallbackStopsTheWorkAndIsPassedOn) {
    const auto key = BuildKeyTables();
    AvalancheOptions options = Options(50'000'000, 3);
    // The exception has to reach the caller with its type intact. With several threads at work
    // this needs care, since one that escapes a std::thread's function ends the program.
    options.progress = [](std::uint64_t, std::uint64_t) { throw std::runtime_error("stop here"); };
    EXPECT_THROW(MeasureAvalanche(*key, options), std::runtime_error);
}

TEST(MeasureAvalanche, RefusesAMatrixRoundCountOutsideOneToTen) {
    const auto key = BuildKeyTables();
    // The nearest values on either side of the allowed range.
    for (int bad : {0, 11}) {
        EXPECT_THROW(MeasureAvalanche(*key, Options(10, 1, bad)), std::invalid_argument);
    }
    // Asking for no samples is valid and returns a count of zero instead of throwing.
    EXPECT_EQ(MeasureAvalanche(*key, Options(0, 1)).samples, 0u);
}

}  // namespace
}  // namespace jiami
