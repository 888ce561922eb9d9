// SPDX-License-Identifier: MIT
// A file's path as the desktop programs' widgets show it and as they give it back.
#pragma once

#include <QString>
#include <filesystem>

namespace jiami {

QString FromPath(const std::filesystem::path& path);
std::filesystem::path ToPath(const QString& text);

}  // namespace jiami
