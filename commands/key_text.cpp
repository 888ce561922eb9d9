// SPDX-License-Identifier: MIT
#include "commands/key_text.h"

#include <charconv>
#include <system_error>

namespace jiami {

namespace {

// Turns a key's seed and round schedule from text into numbers; both parsers go through one digit
// check first, so signs, spaces and empty text give an empty optional.
bool DigitsOnly(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::optional<std::uint32_t> ParseSeedText(std::string_view text) noexcept {
    if (!DigitsOnly(text)) {
        return std::nullopt;
    }
    std::uint32_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, seed);
    // 4294967296 passes the digit check but overflows 32 bits, which from_chars reports through
    // status.
    if (status != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return seed;
}

std::optional<std::array<int, ScheduleLength>> ParseScheduleText(std::string_view text) noexcept {
    if (text.size() != ScheduleLength || !DigitsOnly(text)) {
        return std::nullopt;
    }
    std::array<int, ScheduleLength> schedule{};
    for (std::size_t i = 0; i < ScheduleLength; ++i) {
        // The check above keeps each entry within 0 to 9.
        schedule[i] = text[i] - '0';
    }
    return schedule;
}

}  // namespace jiami
