// jiami's settings: one INI file per user, in the format QSettings reads and writes.
//
//   [files]
//   drive=/path/to/folder        the folder that holds xf.txt, yf.txt, zf.txt (default: the
//                                current working directory)
//   [cipher]
//   seed=0                       the tables' generator start state, 0 to 4294967295
//   roundSchedule=3141592        seven digits 0-9
#pragma once

#include <filesystem>
#include <string_view>

#include "cipher/cipher.h"

namespace jiami {

struct Settings {
    std::filesystem::path drive;  // empty: the current working directory
    CipherKey key;
};

// $XDG_CONFIG_HOME/jiami/jiami.conf, or ~/.config/jiami/jiami.conf when it is unset, empty or
// not an absolute path (the XDG rules say to ignore a relative one). Without HOME, the home
// folder of the user's account entry; SettingsError when there is none.
std::filesystem::path DefaultSettingsPath();

// Reads the file; a missing file means all defaults. Raises SettingsError naming the file, the
// key and what is expected for an invalid value, IoError when the file exists but cannot be
// read.
Settings ReadSettings(const std::filesystem::path& file);

// The same from the file's text; `file` only names it in messages.
Settings ParseSettings(std::string_view text, const std::filesystem::path& file);

// The drive folder of the settings: `drive`, or the current working directory when empty.
std::filesystem::path DriveFolder(const Settings& settings);

}  // namespace jiami
