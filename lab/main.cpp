// jiami-lab: the cipher at work, round by round. Reads the settings' key and drive folder,
// opens the lab's window and ends when it closes.
#include <QApplication>
#include <QIcon>
#include <cstring>
#include <iostream>

#include "lab/lab_window.h"

int main(int argc, char* argv[]) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << "Usage: jiami-lab\n"
                     "Shows jiami's block cipher at work on one block: every round, the threshold\n"
                     "network, the permutation, dependencies, the avalanche and the patterns a\n"
                     "ciphertext keeps. The key is the settings' key "
                     "($XDG_CONFIG_HOME/jiami/jiami.conf);\n"
                     "another key typed in the lab lasts for the session only.\n";
        return 0;
    }
    if (argc > 1) {
        std::cerr << "jiami-lab: takes no arguments (try --help)\n";
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jiami-lab"));
    QApplication::setDesktopFileName(QStringLiteral("jiami-lab"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/jiami-lab.png")));

    std::filesystem::path drive;
    jiami::LabKey key = jiami::LabKey::FromDefaultSettings(drive);
    jiami::LabWindow window(std::move(key), drive);
    window.show();
    return QApplication::exec();
}
