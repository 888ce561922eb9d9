// SPDX-License-Identifier: MIT
// The lab's one way to choose a file to read: a read-only field naming the file (labelled 文件
// file in one row), buttons for files the lab offers (the drive folder's xf.txt, say) and 浏览…
// Browse for any other. Every choice ends in Chosen; what the file holds is for the one who
// listens.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>

class QBoxLayout;
class QLineEdit;
class QPushButton;

namespace jiami {

// The lab's file dialog for a file to read, opening in `folder` (the working folder when empty)
// and offering the files `filter` names (all files when empty). Nothing when the learner cancels.
std::optional<std::filesystem::path> ChooseFileToRead(QWidget* parent, const QString& title,
                                                      const std::filesystem::path& folder,
                                                      const QString& filter = QString());

class FileChooser : public QWidget {
    Q_OBJECT

  public:
    enum Shape { OneRow, FieldAboveButtons };
    // The field is named `fieldName`, the browse button `browseName`; the file dialog opens in
    // `folder`.
    FileChooser(const QString& fieldName, const QString& browseName, std::filesystem::path folder,
                Shape shape = OneRow, QWidget* parent = nullptr);

    // A button, before 浏览… Browse, that chooses the file `file` names at the click.
    QPushButton* AddFileButton(const QString& text, const QString& name,
                               std::function<std::filesystem::path()> file);
    // What the field shows: the file's name, or a description of what is shown instead.
    void ShowFile(const std::filesystem::path& file);
    void ShowDescription(const QString& text);
    QLineEdit* Field() const noexcept { return field_; }

    // Opens the file dialog; Chosen follows unless the learner cancels.
    void Browse();

  signals:
    void Chosen(const std::filesystem::path& file);

  private:
    std::filesystem::path folder_;
    QLineEdit* field_;
    QBoxLayout* buttons_;
};

}  // namespace jiami
