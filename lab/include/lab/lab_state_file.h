// SPDX-License-Identifier: MIT
// The lab's state file: the window's size, place and last view, kept apart from the settings
// (it never holds the key), in the INI form QSettings writes. Something else at its name (a
// FIFO, a device, a file far too large to be one) is never waited on or read whole, and a
// symbolic link there is replaced, never written through.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstddef>
#include <filesystem>

namespace jiami {

// $XDG_STATE_HOME/jiami/jiami-lab.conf (~/.local/state by default; a relative XDG_STATE_HOME is
// ignored, as the XDG rules say).
std::filesystem::path LabStatePath();

// A state file is a few lines; anything larger is not one.
inline constexpr std::size_t MaxLabStateBytes = 64u << 10;

// The values of the state file ("window/geometry", say): none when there is no file, and none,
// with `warning` saying why, when it is not a regular file of at most MaxLabStateBytes or cannot
// be read. `warning` is emptied otherwise.
QVariantMap ReadLabState(const std::filesystem::path& file, QString& warning);

// Replaces the state file with `values`, atomically (its folder is made when missing); false,
// with `warning` saying why, when it cannot.
bool WriteLabState(const std::filesystem::path& file, const QVariantMap& values, QString& warning);

}  // namespace jiami
