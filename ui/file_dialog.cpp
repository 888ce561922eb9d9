// SPDX-License-Identifier: MIT
#include "ui/file_dialog.h"

#include <QFileDialog>
#include <QStringList>

#include "desktop/paths.h"

namespace jiami {

std::optional<std::filesystem::path> OpenFileDialog::Execute(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) {
        return std::nullopt;
    }
    // The file system's own bytes for the name, not a re-encoding of it.
    return ToPath(files.first());
}

}  // namespace jiami
