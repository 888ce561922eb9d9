// SPDX-License-Identifier: MIT
// Start-up of jiami-lab's window, timed from outside by bench/lab_startup.sh against the main
// window's (window_startup form): creates the application and the lab's window (settings read,
// the key's tables built, the first block traced), shows it, and exits once it has been painted.
#include <QApplication>

#include "lab/lab_window.h"

#include "quit_after_paint.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jiami-lab"));
    std::filesystem::path drive;
    jiami::LabWindow window(jiami::LabKey::FromDefaultSettings(drive), drive);
    QuitAfterPaint quit;
    window.installEventFilter(&quit);
    window.show();
    return QApplication::exec();
}
