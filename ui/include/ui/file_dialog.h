// SPDX-License-Identifier: MIT
// The file-open dialog behind the Open button, replaceable in tests.
#pragma once

#include <filesystem>
#include <optional>

class QWidget;

namespace jiami {

class FileDialog {
  public:
    virtual ~FileDialog() = default;
    // Asks the user for a file to open: its path, or nothing when the user cancels.
    virtual std::optional<std::filesystem::path> Execute(QWidget* parent) = 0;
};

// The real dialog: no filter, no title, no default extension, the current folder; resizable,
// without a read-only check box. A typed name need not name an existing file (opening it then
// fails with the text buffer's own error).
class OpenFileDialog final : public FileDialog {
  public:
    std::optional<std::filesystem::path> Execute(QWidget* parent) override;
};

}  // namespace jiami
