// SPDX-License-Identifier: MIT
#include "desktop/error_box.h"

#include <QMessageBox>
#include <new>

#include "commands/errors.h"
#include "commands/visible_text.h"
#include "desktop/paths.h"

namespace jiami {

void ShowErrorBox(QWidget* parent, const QString& title, const QString& message) {
    // Whatever names the message holds, nothing in it hides or turns the text around it.
    QMessageBox box(QMessageBox::Critical, title,
                    QString::fromStdString(VisibleMessage(message.toStdString())), QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString FileErrorText(const std::filesystem::path& file, const std::exception& error) {
    if (const auto* e = dynamic_cast<const Error*>(&error)) {
        if (e->Naming() == FileInMessage::Quoted) {
            return QString::fromUtf8(e->what());
        }
        // Both values go in through one arg() call: a file name that holds "%2" stays as it is,
        // where chained calls would replace it.
        return QStringLiteral("%1: %2").arg(FromPath(file), QString::fromUtf8(e->Reason()));
    }
    const bool memory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    return QStringLiteral("%1: %2").arg(
        FromPath(file), memory ? QStringLiteral("Out of memory") : QString::fromUtf8(error.what()));
}

}  // namespace jiami
