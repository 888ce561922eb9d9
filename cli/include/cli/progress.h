// SPDX-License-Identifier: MIT
// A progress bar for long work (a transform's bytes, a search's seeds), drawn on one line of
// standard error.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace jiami {

// What is counted: bytes ("1.0 MiB / 3.0 MiB"), or the seeds of a search ("1.80 billion of
// 4.29 billion seeds").
enum class ProgressUnit { Bytes, Seeds };

// A count as a search's seeds are counted: "9999", "12.3 thousand", "4.5 million",
// "1.80 billion".
std::string FormatCount(double n);

// One line of progress: the bar and the share done (when the total is known), what is done (of
// the total), the rate so far and, when the total is known, the time left. `seconds` is the
// time since the work began. The line is at most `width` characters: the bar narrows first,
// then whole parts go (the rate, the bar, what is done, the time left), so that no part is
// ever cut; where not even one fits, the line is empty.
std::string FormatProgress(std::uint64_t done, std::optional<std::uint64_t> total, double seconds,
                           std::size_t width = SIZE_MAX, ProgressUnit unit = ProgressUnit::Bytes);

// What the terminal the bar is drawn on can do.
struct ProgressScreen {
    // Whether "\033[K" clears the line; without it the bar is drawn with "\r" and spaces alone.
    bool escapes = true;
    // The terminal's width now, asked before each drawing so that the bar follows a resize;
    // empty for 80 columns.
    std::function<std::size_t()> columns{};
};

class ProgressBar {
  public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(std::string_view)>;
    using Now = std::function<Clock::time_point()>;

    // Nothing is drawn until the work has run for `delay`, then at most every `interval`;
    // an empty sink draws nothing at all.
    ProgressBar(std::optional<std::uint64_t> total, Sink sink, Now now = Clock::now,
                ProgressScreen screen = {}, ProgressUnit unit = ProgressUnit::Bytes);
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    ~ProgressBar();  // erases the bar, so that a message written next starts on a clean line

    // A bar on standard error when it is a terminal; otherwise one that draws nothing.
    static Sink StandardErrorSink();
    // Standard error's terminal: no escapes when TERM is unset, empty or "dumb"; its width as
    // the terminal reports it, else $COLUMNS, else 80.
    static ProgressScreen StandardErrorScreen();

    void Update(std::uint64_t done);
    void Erase();

    static constexpr Clock::duration delay = std::chrono::seconds(1);
    static constexpr Clock::duration interval = std::chrono::milliseconds(200);

  private:
    std::optional<std::uint64_t> total_;
    ProgressUnit unit_;
    Sink sink_;
    Now now_;
    ProgressScreen screen_;
    std::size_t drawnWidth_ = 0;  // the characters of the line on the terminal
    Clock::time_point start_;
    Clock::time_point lastDrawn_{};
    bool shown_ = false;
};

}  // namespace jiami
