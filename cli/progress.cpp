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
#include <utility>

namespace jiami {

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

std::string FormatProgressLine(std::uint64_t done, std::optional<std::uint64_t> total,
                               double seconds, int barWidth) {
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string line;
    if (total && *total > 0) {
        const double fraction = std::min(1.0, static_cast<double>(done) / *total);
        const int filled = static_cast<int>(fraction * barWidth);
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
        line += '[';
        line.append(filled, '#');
        line.append(barWidth - filled, '.');
        line += "] ";
        line += percent;
        line += "  " + FormatBytes(static_cast<double>(done)) + " / " +
                FormatBytes(static_cast<double>(*total));
    } else {
        line += FormatBytes(static_cast<double>(done));
    }
    line += "  " + FormatBytes(rate) + "/s";
    if (total && rate > 0) {
        const double left = static_cast<double>(*total > done ? *total - done : 0) / rate;
        line += "  " + FormatDuration(left) + " left";
    }
    return line;
}

}  // namespace

std::string FormatProgress(std::uint64_t done, std::optional<std::uint64_t> total, double seconds,
                           std::size_t width) {
    std::string line = FormatProgressLine(done, total, seconds, BarWidth);
    if (line.size() > width && total && *total > 0) {
        const std::size_t excess = line.size() - width;
        const int narrower = std::max<int>(
            NarrowestBar, BarWidth - static_cast<int>(std::min<std::size_t>(excess, BarWidth)));
        line = FormatProgressLine(done, total, seconds, narrower);
    }
    if (line.size() > width) {
        line.resize(width);
    }
    return line;
}

ProgressBar::ProgressBar(std::optional<std::uint64_t> total, Sink sink, Now now,
                         ProgressScreen screen)
    : total_(total),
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
    const std::string line = FormatProgress(done, total_, seconds, columns > 1 ? columns - 1 : 1);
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
