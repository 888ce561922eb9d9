// SPDX-License-Identifier: MIT
// 模式 Patterns: a file's bytes as a picture beside the same bytes encrypted as the file
// commands would (block i with index i), with the repeated blocks of both counted. Files of
// 1 MiB or more are encrypted and counted in the background.
#pragma once

#include <filesystem>
#include <string>

#include "analysis/block_patterns.h"
#include "lab/lab_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace jiami {

class BackgroundRunner;
class BytePictureWidget;
class FileChooser;
class ModesPanel;

class PatternsView : public LabView {
    Q_OBJECT

  public:
    explicit PatternsView(LabSession& session, QWidget* parent = nullptr);

    // Shows the bytes of `file`; false, with the error reported to the session, when the file
    // cannot be read, is not a regular file or is larger than 16 MiB.
    bool ShowFile(const std::filesystem::path& file);
    void ShowExamplePicture();

  protected:
    void Refresh() override;

  private:
    struct Result {
        std::string cipher;
        BlockPatterns plain;
        BlockPatterns encrypted;
    };
    static Result Compute(const KeyTables& key, const std::string& bytes);
    void DrawPictures();
    void ShowResult(Result result);

    std::string bytes_;
    std::string cipher_;  // bytes_ encrypted
    FileChooser* file_;
    QSpinBox* width_;
    QSpinBox* header_;
    QSpinBox* bytesPerPixel_;
    QCheckBox* bottomUp_;
    QComboBox* zoom_;
    BytePictureWidget* plainPicture_;
    BytePictureWidget* cipherPicture_;
    QLabel* info_;
    BackgroundRunner* runner_;
    ModesPanel* modes_;
};

}  // namespace jiami
