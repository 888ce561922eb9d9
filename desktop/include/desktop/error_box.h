// SPDX-License-Identifier: MIT
// The modal error box of the desktop programs, and an error worded for it.
#pragma once

#include <QString>
#include <exception>
#include <filesystem>

class QWidget;

namespace jiami {

// The error icon, `title` as caption, `message` as plain text (a file name in it may look like
// HTML and is shown as it is) with its control, bidirectional and zero-width characters shown
// as escapes (VisibleMessage), one OK button; returns when the user closes it.
void ShowErrorBox(QWidget* parent, const QString& title, const QString& message);

// What went wrong with `file`: "<file>: <reason>", the file named once even when the error's
// own message begins with it ("Out of memory" for a failed allocation); a message in the quoted
// form, which names its file already, as it is.
QString FileErrorText(const std::filesystem::path& file, const std::exception& error);

}  // namespace jiami
