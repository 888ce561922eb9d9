// SPDX-License-Identifier: MIT
#include "cli/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <utility>

namespace jiami {

namespace {

constexpr int BarWidth = 24;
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

}  // namespace

std::string FormatProgress(std::uint64_t done, std::optional<std::uint64_t> total, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string line;
    if (total && *total > 0) {
        const double fraction = std::min(1.0, static_cast<double>(done) / *total);
        const int filled = static_cast<int>(fraction * BarWidth);
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
        line += '[';
        line.append(filled, '#');
        line.append(BarWidth - filled, '.');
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

ProgressBar::ProgressBar(std::optional<std::uint64_t> total, Sink sink, Now now)
    : total_(total), sink_(std::move(sink)), now_(std::move(now)), start_(now_()) {}

ProgressBar::~ProgressBar() {
    Erase();
}

ProgressBar::Sink ProgressBar::StandardErrorSink() {
    if (::isatty(STDERR_FILENO) != 1) {
        return {};
    }
    return WriteToStandardError;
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
    sink_(std::string(EraseLine) + FormatProgress(done, total_, seconds));
    shown_ = true;
    lastDrawn_ = now;
}

void ProgressBar::Erase() {
    if (shown_) {
        sink_(EraseLine);
        shown_ = false;
    }
}

}  // namespace jiami
