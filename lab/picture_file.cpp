// SPDX-License-Identifier: MIT
#include "lab/picture_file.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <cerrno>

#include "commands/errors.h"
#include "commands/files.h"

namespace jiami {

// Encodes a picture as PNG in memory and only then writes it, through an AtomicFile finished by
// Commit(), so a failed encoding does not touch the file.
void WritePictureFile(const std::filesystem::path& file, const QImage& picture) {
    if (file.empty()) {
        throw IoError(ENOENT, file);
    }
    struct stat st;
    // A name that does not exist yet passes, as stat() fails for it; a directory or device is
    // refused before any encoding.
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        throw IoError(S_ISDIR(st.st_mode) ? EISDIR : EPERM, file);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) {
        throw IoError(ENOMEM, file, "Out of memory");
    }
    // The new file takes the place of the one a link names, not of the link.
    std::error_code error;
    std::filesystem::path target = std::filesystem::weakly_canonical(file, error);
    // A path that cannot be resolved is used as given.
    if (error) {
        target = file;
    }
    AtomicFile out(target, AtomicFile::Flush::ToDisk, file);
    out.Write(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
              static_cast<std::size_t>(bytes.size()));
    out.Commit();
}

}  // namespace jiami
