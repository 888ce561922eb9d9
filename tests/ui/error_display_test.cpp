// SPDX-License-Identifier: MIT
// The central handler: whatever a handler throws is shown once, with its full stop, and goes
// no further.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <new>
#include <stdexcept>

#include "commands/errors.h"
#include "ui/error_display.h"
#include "ui_test_support.h"

using Thrower = std::function<void()>;
Q_DECLARE_METATYPE(Thrower)

class ErrorDisplayTest : public QObject {
    Q_OBJECT

  private slots:
    void showsWhatLeavesAHandler_data();
    void showsWhatLeavesAHandler();
    void theErrorBoxShowsFileNamesAsTheyAre();
};

void ErrorDisplayTest::showsWhatLeavesAHandler_data() {
    QTest::addColumn<Thrower>("body");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("no error") << Thrower([] {}) << QStringList();
    QTest::newRow("full stop added")
        << Thrower([] { throw jiami::IoError(ENOENT, "/x"); }) << QStringList{"File not found."};
    QTest::newRow("full stop kept") << Thrower([] { throw jiami::DataError("Ends with one."); })
                                    << QStringList{"Ends with one."};
    QTest::newRow("UTF-8 text") << Thrower([] { throw jiami::Error("无法打开 “文件”"); })
                                << QStringList{QStringLiteral("无法打开 “文件”.")};
    QTest::newRow("standard exception")
        << Thrower([] { throw std::runtime_error("Broken"); }) << QStringList{"Broken."};
    QTest::newRow("out of memory")
        << Thrower([] { throw std::bad_alloc(); }) << QStringList{"Out of memory."};
    // Control characters of a name never reach the box as they are: the error's own file is
    // quoted as ls quotes it, any other control character written as its escape.
    QTest::newRow("the error's file with an escape sequence") << Thrower([] {
        const std::string name = "/tmp/a\x1b]0;owned\x07.txt";
        throw jiami::IoError(ENOENT, name, "Cannot open file \"" + name + "\". Gone");
    }) << QStringList{"Cannot open file \"'/tmp/a'$'\\033'']0;owned'$'\\a''.txt'\". Gone."};
    QTest::newRow("a control character elsewhere")
        << Thrower([] { throw std::runtime_error("line\none\r"); })
        << QStringList{"line\\none\\r."};
    QTest::newRow("anything else") << Thrower([] { throw 42; }) << QStringList{"Unknown error."};
}

void ErrorDisplayTest::showsWhatLeavesAHandler() {
    QFETCH(Thrower, body);
    QFETCH(QStringList, shown);
    jiami::test::RecordingErrorDisplay display;
    jiami::RunHandler(display, nullptr, body);
    QCOMPARE(display.messages, shown);
}

// A file name is outside text: one with what looks like HTML in it is shown as it is, never
// rendered ("<b>notes</b>.txt" as a bold "notes.txt" would name another file).
void ErrorDisplayTest::theErrorBoxShowsFileNamesAsTheyAre() {
    const QString message =
        QStringLiteral("Cannot open file \"/tmp/<b>notes</b><img src=x>.txt\". File not found.");
    QVERIFY(Qt::mightBeRichText(message));  // what a box left to guess would take for HTML
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // Reads and closes the modal box once it is up.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        closer.stop();
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown = label->text();
            format = label->textFormat();
        }
        box->close();
    });
    closer.start(10);
    jiami::MessageBoxErrorDisplay().ShowError(nullptr, message);
    QCOMPARE(shown, message);
    QCOMPARE(format, Qt::PlainText);
}

QTEST_MAIN(ErrorDisplayTest)
#include "error_display_test.moc"
