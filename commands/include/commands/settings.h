// SPDX-License-Identifier: MIT
// jiami's settings: one INI file per user, in the format QSettings reads and writes, read
// strictly (a typo is an error, never the built-in key):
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
#include "commands/core_dumps.h"  // every program that reads the key turns core dumps off first

namespace jiami {

struct Settings {
    std::filesystem::path drive;  // empty: the current working directory
    CipherKey key;
};

// $XDG_CONFIG_HOME/jiami/jiami.conf, or ~/.config/jiami/jiami.conf when it is unset, empty or
// not an absolute path (the XDG rules say to ignore a relative one). Without HOME, the home
// folder of the user's account entry; SettingsError when there is none.
std::filesystem::path DefaultSettingsPath();

// Which settings file: the default one may be missing (all defaults), though not behind a
// symbolic link that leads nowhere; a file the user named must exist.
enum class SettingsFile { Default, Named };

// Reads the file, which must be a regular file (one of another kind is refused at once, not
// waited on). The reader is strict, so that a typo never falls back to the built-in key: every
// line is a comment (";" or "#"), a blank, "[files]", "[cipher]", or one of their keys
// ("drive"; "seed", "roundSchedule") "=" a value, in UTF-8 (a BOM allowed), each line ended by
// LF or CR LF. Raises SettingsError naming the file and the line (never the line's text, nor the
// value given; for a value, the key and what is expected), IoError when the file cannot be read
// or a named one does not exist.
Settings ReadSettings(const std::filesystem::path& file, SettingsFile kind = SettingsFile::Default);

// The same from the file's text, by the same rules; `file` only names it in messages.
Settings ParseSettings(std::string_view text, const std::filesystem::path& file);

// The drive folder of the settings: `drive`, or the current working directory when empty.
std::filesystem::path DriveFolder(const Settings& settings);

// The text of a settings file that holds `key` alone, after the comment line `comment`, as
// ReadSettings reads it.
std::string SettingsText(const CipherKey& key, std::string_view comment);

// Writes a new settings file of `key` (mode 0600): created exclusively, never over an existing
// file nor through a link, flushed to disk, and removed again when writing it fails or a signal
// ends the process meanwhile. Raises Error "exists already" for a name that exists, IoError
// for the rest.
void WriteNewSettings(const std::filesystem::path& file, const CipherKey& key,
                      std::string_view comment);

// Raises now what WriteNewSettings would raise for the place alone: a name that exists, a
// folder that is missing, not a folder, or not writable. Nothing is created; a file that
// appears later is still refused by WriteNewSettings.
void CheckNewSettingsPlace(const std::filesystem::path& file);

}  // namespace jiami
