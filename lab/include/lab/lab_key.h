// SPDX-License-Identifier: MIT
// The key the lab works with: the settings' key, read once at start, or a key the learner types
// for this session. A typed key lives only in this object: it is never saved, and the file
// commands, which build their own tables from the settings, never see it. The settings' seed is
// never given out as text.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cipher/cipher.h"

namespace jiami {

// A session key from what the learner typed: a seed 0..4294967295 and seven digits 0-9.
// Nothing, with `error` set to what is expected, for anything else.
std::optional<CipherKey> ParseSessionKey(const std::string& seed, const std::string& schedule,
                                         std::string& error);

class LabKey {
  public:
    // The settings' key, or nothing when the settings were invalid (`settingsError` says why):
    // the lab then shows the built-in key, named as such.
    LabKey(std::optional<CipherKey> settingsKey, std::string settingsError);

    // Reads the user's settings file (DefaultSettingsPath); the drive folder comes with it, the
    // current folder when the settings are invalid.
    static LabKey FromDefaultSettings(std::filesystem::path& drive);

    const KeyTables& Tables() const noexcept { return *tables_; }
    const std::shared_ptr<const KeyTables>& SharedTables() const noexcept { return tables_; }

    bool UsingSessionKey() const noexcept { return session_; }
    // False when the settings were invalid and the built-in key stands in.
    bool HasSettingsKey() const noexcept { return settingsKey_.has_value(); }
    const std::string& SettingsError() const noexcept { return settingsError_; }

    // Throws std::invalid_argument for a schedule digit outside 0..9.
    void UseSessionKey(const CipherKey& key);
    void UseSettingsKey();

  private:
    std::optional<CipherKey> settingsKey_;
    std::string settingsError_;
    std::shared_ptr<const KeyTables> settingsTables_;
    std::shared_ptr<const KeyTables> tables_;
    bool session_ = false;
};

}  // namespace jiami
