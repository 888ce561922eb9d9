// SPDX-License-Identifier: MIT
#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace jiami {

std::string FormatCount(double n) {
    char text[32];
    if (n >= 1e9) {
        std::snprintf(text, sizeof text, "%.2f billion", n / 1e9);
    } else if (n >= 1e6) {
        std::snprintf(text, sizeof text, "%.1f million", n / 1e6);
    } else if (n >= 1e4) {
        std::snprintf(text, sizeof text, "%.1f thousand", n / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.0f", n);
    }
    return text;
}

namespace {

constexpr int BarWidth = 24;
constexpr int NarrowestBar = 8;
constexpr std::size_t DefaultColumns = 80;
// Moves to the start of the line and clears it.
constexpr std::string_view EraseLine = "\r\033[K";

std::string FormatBytes(double bytes) {
    static constexpr const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

std::string FormatDuration(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

// Progress is decoration: a failed write to the terminal is not the command's failure.
void WriteToStandardError(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string FormatAmount(double n, ProgressUnit unit) {
    return unit == ProgressUnit::Bytes ? FormatBytes(n) : FormatCount(n);
}

// The parts of a progress line, each shown whole or not at all.
struct ProgressParts {
    std::optional<double> fraction;  // with a total
    std::string percent;             // " 50%"
    std::string amount;              // "128.0 MiB / 256.0 MiB"
    std::string rate;                // "64.0 MiB/s"
    std::string left;                // "0:02 left"; empty without a total or a rate
};

ProgressParts MakeParts(std::uint64_t done, std::optional<std::uint64_t> total, double seconds,
                        ProgressUnit unit) {
    ProgressParts parts;
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    parts.amount = FormatAmount(static_cast<double>(done), unit);
    if (total && *total > 0) {
        parts.fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(*total));
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(*parts.fraction * 100));
        parts.percent = percent;
        parts.amount += (unit == ProgressUnit::Bytes ? " / " : " of ") +
                        FormatAmount(static_cast<double>(*total), unit);
        if (rate > 0) {
            parts.left =
                FormatDuration(static_cast<double>(*total > done ? *total - done : 0) / rate) +
                " left";
        }
    }
    if (unit == ProgressUnit::Seeds) {
        parts.amount += " seeds";
    }
    parts.rate = FormatAmount(rate, unit) + "/s";
    return parts;
}

// The line of the parts shown: a bar `bar` wide (none for 0), then the others in their order,
// two spaces apart.
std::string JoinParts(const ProgressParts& parts, int bar, bool amount, bool rate, bool left) {
    std::string line;
    if (bar > 0 && parts.fraction) {
        const int filled = static_cast<int>(*parts.fraction * bar);
        line += '[';
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(bar - filled), '.');
        line += "] " + parts.percent;
    } else if (parts.fraction) {
        line += parts.percent.substr(parts.percent.find_first_not_of(' '));
    }
    const std::pair<bool, const std::string*> others[] = {
        {amount, &parts.amount}, {rate, &parts.rate}, {left, &parts.left}};
    for (const auto& [shown, text] : others) {
        if (shown && !text->empty()) {
            line += (line.empty() ? "" : "  ") + *text;
        }
    }
    return line;
}

}  // namespace

std::string FormatProgress(std::uint64_t done, std::optional<std::uint64_t> total, double seconds,
                           std::size_t width, ProgressUnit unit) {
    const ProgressParts parts = MakeParts(done, total, seconds, unit);
    std::string line = JoinParts(parts, BarWidth, true, true, true);
    if (line.size() <= width) {
        return line;
    }
    if (parts.fraction && line.size() - width <= BarWidth - NarrowestBar) {
        return JoinParts(parts, BarWidth - static_cast<int>(line.size() - width), true, true, true);
    }
    // Whole parts go, the least needed first.
    const struct {
        int bar;
        bool amount, rate, left;
    } fewer[] = {
        {NarrowestBar, true, false, true},
        {0, true, false, true},
        {0, false, false, true},
        {0, false, false, false},
    };
    for (const auto& f : fewer) {
        line = JoinParts(parts, f.bar, f.amount, f.rate, f.left);
        if (line.size() <= width) {
            return line;
        }
    }
    return {};  // not even one part fits
}

ProgressBar::ProgressBar(std::optional<std::uint64_t> total, Sink sink, Now now,
                         ProgressScreen screen, ProgressUnit unit)
    : total_(total),
      unit_(unit),
      sink_(std::move(sink)),
      now_(std::move(now)),
      screen_(std::move(screen)),
      start_(now_()) {}

ProgressBar::~ProgressBar() {
    Erase();
}

ProgressBar::Sink ProgressBar::StandardErrorSink() {
    if (::isatty(STDERR_FILENO) != 1) {
        return {};
    }
    return WriteToStandardError;
}

ProgressScreen ProgressBar::StandardErrorScreen() {
    const char* term = std::getenv("TERM");
    ProgressScreen screen;
    screen.escapes = term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
    screen.columns = [] {
        winsize size{};
        if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
            return static_cast<std::size_t>(size.ws_col);
        }
        const char* columns = std::getenv("COLUMNS");
        const long n = columns != nullptr ? std::strtol(columns, nullptr, 10) : 0;
        return n > 0 ? static_cast<std::size_t>(n) : DefaultColumns;
    };
    return screen;
}

void ProgressBar::Update(std::uint64_t done) {
    if (!sink_) {
        return;
    }
    const auto now = now_();
    if (now - start_ < delay || (shown_ && now - lastDrawn_ < interval)) {
        return;
    }
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // One column short of the width: a line that fills it would wrap on some terminals.
    const std::size_t columns = screen_.columns ? screen_.columns() : DefaultColumns;
    const std::string line =
        FormatProgress(done, total_, seconds, columns > 1 ? columns - 1 : 1, unit_);
    if (screen_.escapes) {
        sink_(std::string(EraseLine) + line);
    } else {
        // Spaces cover what is left of a longer line drawn before.
        sink_("\r" + line +
              std::string(drawnWidth_ > line.size() ? drawnWidth_ - line.size() : 0, ' '));
    }
    drawnWidth_ = std::max(drawnWidth_, line.size());
    shown_ = true;
    lastDrawn_ = now;
}

void ProgressBar::Erase() {
    if (shown_) {
        std::string erase(EraseLine);
        if (!screen_.escapes) {
            erase = std::string(drawnWidth_ + 2, ' ');
            erase.front() = erase.back() = '\r';
        }
        sink_(erase);
        shown_ = false;
        drawnWidth_ = 0;
    }
}

}  // namespace jiami
