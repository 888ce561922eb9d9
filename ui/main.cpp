// SPDX-License-Identifier: MIT
// jiami: the desktop program. It creates its one window, Form1, and ends when it closes.
#include <QApplication>
#include <QIcon>
#include <iostream>

#include "commands/program_start.h"
#include "commands/settings.h"
#include "desktop/qt_translations.h"
#include "ui/command_line.h"
#include "ui/error_display.h"
#include "ui/file_dialog.h"
#include "ui/form1.h"

int main(int argc, char* argv[]) {
    jiami::StartProgram();
    if (const std::optional<int> status =
            jiami::HandleArguments(argc, argv, std::cout, std::cerr)) {
        return *status;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jiami"));
    QApplication::setDesktopFileName(QStringLiteral("jiami"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/jiami.png")));
    jiami::LoadQtTranslations(app);  // Qt's dialogs only: the window's own texts stay

    jiami::MessageBoxErrorDisplay errorDisplay;
    jiami::OpenFileDialog openDialog;
    jiami::TForm1 Form1(errorDisplay, openDialog);
    Form1.show();
    return QApplication::exec();
}
