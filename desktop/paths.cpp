// SPDX-License-Identifier: MIT
#include "desktop/paths.h"

namespace jiami {

// Qt takes file names on Linux as UTF-8, as these do.
QString FromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

}  // namespace jiami
