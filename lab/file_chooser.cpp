// SPDX-License-Identifier: MIT
#include "lab/file_chooser.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/paths.h"
#include "lab/lab_accessibility.h"

namespace jiami {

std::optional<std::filesystem::path> ChooseFileToRead(QWidget* parent, const QString& title,
                                                      const std::filesystem::path& folder,
                                                      const QString& filter) {
    const QString file = QFileDialog::getOpenFileName(parent, title, FromPath(folder), filter);
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return ToPath(file);
}

FileChooser::FileChooser(const QString& fieldName, const QString& browseName,
                         std::filesystem::path folder, Shape shape, QWidget* parent)
    : QWidget(parent), folder_(std::move(folder)), field_(new QLineEdit) {
    field_->setObjectName(fieldName);
    field_->setReadOnly(true);
    field_->setAccessibleName(QStringLiteral("文件 file"));
    buttons_ = new QHBoxLayout;
    auto* browse = new QPushButton(QStringLiteral("浏览… Browse"));
    browse->setObjectName(browseName);
    buttons_->addWidget(browse);
    QBoxLayout* layout = nullptr;
    if (shape == OneRow) {
        layout = new QHBoxLayout(this);
        layout->addWidget(NamingLabel(QStringLiteral("文件 file"), field_));
        layout->addWidget(field_, 1);
    } else {
        layout = new QVBoxLayout(this);
        layout->addWidget(field_);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons_);
    connect(browse, &QPushButton::clicked, this, &FileChooser::Browse);
}

QPushButton* FileChooser::AddFileButton(const QString& text, const QString& name,
                                        std::function<std::filesystem::path()> file) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    buttons_->insertWidget(buttons_->count() - 1, button);
    connect(button, &QPushButton::clicked, this,
            [this, file = std::move(file)] { emit Chosen(file()); });
    return button;
}

void FileChooser::ShowFile(const std::filesystem::path& file) {
    field_->setText(FromPath(file));
}

void FileChooser::ShowDescription(const QString& text) {
    field_->setText(text);
}

void FileChooser::Browse() {
    if (std::optional<std::filesystem::path> file =
            ChooseFileToRead(this, QStringLiteral("打开文件 Open a file"), folder_)) {
        emit Chosen(*file);
    }
}

}  // namespace jiami
