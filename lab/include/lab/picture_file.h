// SPDX-License-Identifier: MIT
// Saving a picture the lab drew as a PNG file.
#pragma once

#include <QImage>
#include <filesystem>

namespace jiami {

// Writes `picture` as PNG to `file`, replacing it atomically (a link to a file replaces the file
// it names): a failure, a full disk say, leaves the old file as it was, or none. Anything at
// `file` that is not a regular file (a FIFO, a device, a folder) is refused without being opened.
// Raises IoError naming `file`.
void WritePictureFile(const std::filesystem::path& file, const QImage& picture);

}  // namespace jiami
