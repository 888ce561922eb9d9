// SPDX-License-Identifier: MIT
// jiami-lab: the cipher at work, round by round. Reads the settings' key and drive folder,
// opens the lab's window and ends when it closes.
#include <QApplication>
#include <QIcon>
#include <iostream>

#include "commands/program_start.h"
#include "commands/settings.h"
#include "desktop/qt_translations.h"
#include "lab/command_line.h"
#include "lab/lab_window.h"

int main(int argc, char* argv[]) {
    jiami::StartProgram();
    if (const std::optional<int> status =
            jiami::HandleLabArguments(argc, argv, std::cout, std::cerr)) {
        return *status;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jiami-lab"));
    QApplication::setDesktopFileName(QStringLiteral("jiami-lab"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/jiami-lab.png")));
    jiami::LoadQtTranslations(app);

    std::filesystem::path drive;
    jiami::LabWindow window(jiami::LabKey::FromDefaultSettings(drive), drive);
    window.show();
    return QApplication::exec();
}
