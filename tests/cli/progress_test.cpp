// SPDX-License-Identifier: MIT
// The progress bar: its line, and when it is drawn and erased.
#include "cli/progress.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace jiami {
namespace {

constexpr std::uint64_t MiB = 1 << 20;

TEST(FormatProgressTest, ShowsBytesRateAndTimeLeft) {
    struct Row {
        std::uint64_t done;
        std::optional<std::uint64_t> total;
        double seconds;
        std::string line;
    };
    const std::vector<Row> rows = {
        {128 * MiB, 256 * MiB, 2.0,
         "[############............]  50%  128.0 MiB / 256.0 MiB  64.0 MiB/s  0:02 left"},
        {0, 3 * MiB, 0.0, "[........................]   0%  0 B / 3.0 MiB  0 B/s"},
        {3 * MiB, 3 * MiB, 1.5,
         "[########################] 100%  3.0 MiB / 3.0 MiB  2.0 MiB/s  0:00 left"},
        {MiB, 3700 * MiB, 1.0,
         "[........................]   0%  1.0 MiB / 3.6 GiB  1.0 MiB/s  1:01:39 left"},
        {5 * MiB + MiB / 2, std::nullopt, 2.0, "5.5 MiB  2.8 MiB/s"},
        {512, std::nullopt, 0.5, "512 B  1.0 KiB/s"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FormatProgress(row.done, row.total, row.seconds), row.line);
    }
}

// A clock the test moves by hand, and a sink that keeps what was drawn.
struct Terminal {
    ProgressBar::Clock::time_point now{};
    std::vector<std::string> drawn;
    ProgressBar::Sink Sink() {
        return [this](std::string_view text) { drawn.emplace_back(text); };
    }
    ProgressBar::Now Clock() {
        return [this] { return now; };
    }
};

TEST(ProgressBarTest, DrawsOnlyAfterASecondAndNotTooOften) {
    using std::chrono::milliseconds;
    Terminal t;
    {
        ProgressBar bar(10 * MiB, t.Sink(), t.Clock());
        t.now += milliseconds(900);
        bar.Update(MiB);
        EXPECT_TRUE(t.drawn.empty());
        t.now += milliseconds(100);
        bar.Update(2 * MiB);
        ASSERT_EQ(t.drawn.size(), 1u);
        EXPECT_EQ(t.drawn[0],
                  "\r\033[K[####....................]  20%  2.0 MiB / 10.0 MiB  "
                  "2.0 MiB/s  0:04 left");
        t.now += milliseconds(100);
        bar.Update(3 * MiB);
        EXPECT_EQ(t.drawn.size(), 1u);
        t.now += milliseconds(100);
        bar.Update(4 * MiB);
        EXPECT_EQ(t.drawn.size(), 2u);
    }
    // Destroyed, say by an error on its way to standard error: the line is cleared.
    ASSERT_EQ(t.drawn.size(), 3u);
    EXPECT_EQ(t.drawn[2], "\r\033[K");
}

// A narrow terminal: the bar gives up columns first, then whole parts go (the rate, the bar,
// what is done, the time left), never a part cut in the middle nor a line wrapped.
TEST(FormatProgressTest, FitsTheWidthGivenByDroppingWholeParts) {
    constexpr std::uint64_t Seeds = std::uint64_t{1} << 32;
    const struct {
        std::uint64_t done;
        std::optional<std::uint64_t> total;
        double seconds;
        ProgressUnit unit;
        std::size_t width;
        std::string line;
    } rows[] = {
        {128 * MiB, 256 * MiB, 2.0, ProgressUnit::Bytes, 79,
         "[############............]  50%  128.0 MiB / 256.0 MiB  64.0 MiB/s  0:02 left"},
        {128 * MiB, 256 * MiB, 2.0, ProgressUnit::Bytes, 70,
         "[########.........]  50%  128.0 MiB / 256.0 MiB  64.0 MiB/s  0:02 left"},
        {128 * MiB, 256 * MiB, 2.0, ProgressUnit::Bytes, 52,
         "[####....]  50%  128.0 MiB / 256.0 MiB  0:02 left"},
        {128 * MiB, 256 * MiB, 2.0, ProgressUnit::Bytes, 40,
         "50%  128.0 MiB / 256.0 MiB  0:02 left"},
        {128 * MiB, 256 * MiB, 2.0, ProgressUnit::Bytes, 20, "50%  0:02 left"},
        {128 * MiB, 256 * MiB, 2.0, ProgressUnit::Bytes, 5, "50%"},
        {128 * MiB, 256 * MiB, 2.0, ProgressUnit::Bytes, 2, ""},
        // A search at 60 columns, as crack draws it.
        {1'800'000'000, Seeds, 20.0, ProgressUnit::Seeds, 59,
         "41%  1.80 billion of 4.29 billion seeds  0:28 left"},
        {1'800'000'000, Seeds, 20.0, ProgressUnit::Seeds, 200,
         "[##########..............]  41%  1.80 billion of 4.29 billion seeds  90.0 "
         "million/s  0:28 left"},
        {20 * MiB, std::nullopt, 2.0, ProgressUnit::Bytes, 12, "20.0 MiB"},
        {20 * MiB, std::nullopt, 2.0, ProgressUnit::Bytes, 7, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << ": " << row.line);
        const std::string line =
            FormatProgress(row.done, row.total, row.seconds, row.width, row.unit);
        EXPECT_EQ(line, row.line);
        EXPECT_LE(line.size(), row.width);
    }
}

// Without escape sequences, each drawing starts with "\r" and spaces cover what a longer line
// before left; erasing blanks the longest line drawn.
TEST(ProgressBarTest, WithoutEscapesDrawsWithCarriageReturnsAndSpaces) {
    using std::chrono::seconds;
    Terminal t;
    std::size_t columns = 80;
    {
        ProgressBar bar(std::nullopt, t.Sink(), t.Clock(),
                        ProgressScreen{false, [&columns] { return columns; }});
        t.now += seconds(1);
        bar.Update(10 * MiB);
        columns = 9;  // the terminal was made narrower: the rate goes
        t.now += seconds(1);
        bar.Update(20 * MiB);
    }
    ASSERT_EQ(t.drawn.size(), 3u);
    EXPECT_EQ(t.drawn[0], "\r10.0 MiB  10.0 MiB/s");
    EXPECT_EQ(t.drawn[1], "\r20.0 MiB" + std::string(12, ' '));
    EXPECT_EQ(t.drawn[2], "\r" + std::string(20, ' ') + "\r");
    for (const std::string& d : t.drawn) {
        EXPECT_EQ(d.find('\033'), std::string::npos);
    }
}

TEST(ProgressBarTest, ShortWorkAndNoTerminalDrawNothing) {
    Terminal t;
    {
        ProgressBar bar(MiB, t.Sink(), t.Clock());
        t.now += std::chrono::milliseconds(999);
        bar.Update(MiB);
        bar.Erase();
    }
    EXPECT_TRUE(t.drawn.empty());

    ProgressBar silent(MiB, ProgressBar::Sink{}, t.Clock());
    t.now += std::chrono::seconds(5);
    silent.Update(MiB / 2);  // would crash on an empty sink if it tried to draw
}

}  // namespace
}  // namespace jiami
