// SPDX-License-Identifier: MIT
#include "lab/lab_key.h"

#include <exception>

#include "commands/key_text.h"
#include "commands/settings.h"

namespace jiami {

// Turns typed text or the settings file into the key tables the lab works with. The settings'
// tables are built once, in the constructor, and kept, so that UseSessionKey can replace the
// tables in use and UseSettingsKey brings the first ones back without reading or building again.
// When the settings cannot be read, a default CipherKey stands in and the message is kept beside
// it.
std::optional<CipherKey> ParseSessionKey(const std::string& seed, const std::string& schedule,
                                         std::string& error) {
    const std::optional<std::uint32_t> seedValue = ParseSeedText(seed);
    if (!seedValue) {
        error = "种子须为 0 到 4294967295 的整数 (seed: a whole number 0 to 4294967295)";
        return std::nullopt;
    }
    const std::optional<std::array<int, ScheduleLength>> digits = ParseScheduleText(schedule);
    if (!digits) {
        error = "轮数表须为七位数字 0-9 (round schedule: seven digits 0-9)";
        return std::nullopt;
    }
    return CipherKey{*seedValue, *digits};
}

LabKey::LabKey(std::optional<CipherKey> settingsKey, std::string settingsError)
    : settingsKey_(settingsKey),
      settingsError_(std::move(settingsError)),
      settingsTables_(BuildKeyTables(settingsKey.value_or(CipherKey{}))),
      tables_(settingsTables_) {}

LabKey LabKey::FromDefaultSettings(std::filesystem::path& drive) {
    try {
        const Settings settings = ReadSettings(DefaultSettingsPath());
        drive = DriveFolder(settings);
        return LabKey(settings.key, {});
    } catch (const std::exception& e) {
        // The overload with an error code does not throw for a missing folder, which would escape
        // from this handler; drive is then left empty.
        std::error_code ignored;
        drive = std::filesystem::current_path(ignored);
        return LabKey(std::nullopt, e.what());
    }
}

void LabKey::UseSessionKey(const CipherKey& key) {
    tables_ = BuildKeyTables(key);
    session_ = true;
}

void LabKey::UseSettingsKey() {
    tables_ = settingsTables_;
    session_ = false;
}

}  // namespace jiami
