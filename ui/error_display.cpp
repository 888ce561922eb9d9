// SPDX-License-Identifier: MIT
#include "ui/error_display.h"

#include <QApplication>
#include <exception>
#include <new>

#include "commands/errors.h"
#include "commands/visible_text.h"
#include "desktop/error_box.h"

namespace jiami {

void MessageBoxErrorDisplay::ShowError(QWidget* parent, const QString& message) {
    ShowErrorBox(parent, QApplication::applicationName(), message);
}

QString WithFullStop(const QString& message) {
    if (message.endsWith(u'.')) {
        return message;
    }
    return message + u'.';
}

void RunHandler(ErrorDisplay& display, QWidget* parent, const std::function<void()>& body) {
    QString message;
    try {
        body();
        return;
    } catch (const Error& e) {
        // jiami's messages are UTF-8; a file name in one is the system's own bytes, its control
        // characters shown as escapes.
        message = QString::fromStdString(VisibleMessage(e.what(), e.Path().native()));
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        message = QString::fromStdString(VisibleMessage(e.what()));
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    // Shown outside the catch block, so that a failure inside the box itself is not nested in
    // the exception being handled.
    display.ShowError(parent, WithFullStop(message));
}

}  // namespace jiami
