// SPDX-License-Identifier: MIT
// Start-up of the desktop window against an empty Qt window: creates the application and the
// window, shows it, and exits as soon as the window has been painted once.
//   window_startup form     the real TForm1 (start-up preparation and cipher tables included)
//   window_startup empty    a bare QWidget of the same size
//   window_startup button   the same with one push button "x": the least window that shows
//                           text, and so loads Qt's font database, which an empty one never does
// Timed from outside (bench/window_startup.sh), so process start and exit count too.
#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <iostream>
#include <memory>
#include <string_view>

#include "ui/error_display.h"
#include "ui/file_dialog.h"
#include "ui/form1.h"

#include "quit_after_paint.h"

int main(int argc, char* argv[]) {
    const std::string_view mode = argc == 2 ? argv[1] : "";
    if (mode != "form" && mode != "empty" && mode != "button") {
        std::cerr << "usage: window_startup form|empty|button\n";
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jiami"));
    jiami::MessageBoxErrorDisplay errorDisplay;
    jiami::OpenFileDialog openDialog;
    std::unique_ptr<QWidget> window;
    if (mode == "form") {
        window = std::make_unique<jiami::TForm1>(errorDisplay, openDialog);
    } else {
        window = std::make_unique<QWidget>();
        window->resize(672, 435);
        if (mode == "button") {
            (new QPushButton(QStringLiteral("x"), window.get()))->move(20, 20);
        }
    }
    QuitAfterPaint quit;
    window->installEventFilter(&quit);
    window->show();
    return QApplication::exec();
}
