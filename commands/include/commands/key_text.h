// SPDX-License-Identifier: MIT
// A key's text form, as the settings file holds it and as the lab's learner types it: the seed
// as a whole number 0 to 4294967295, the round schedule as seven digits 0-9.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cipher/cipher.h"

namespace jiami {

// Decimal digits only (no sign, no spaces), within 32 bits; nothing otherwise.
std::optional<std::uint32_t> ParseSeedText(std::string_view text) noexcept;

// Exactly seven digits 0-9; nothing otherwise.
std::optional<std::array<int, ScheduleLength>> ParseScheduleText(std::string_view text) noexcept;

}  // namespace jiami
