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
    void theErrorBoxShowsNothingThatHidesOrTurnsText();
};

namespace {

// What the error box shows of `message`, and in what format; the box is closed once it is up.
std::pair<QString, Qt::TextFormat> ShownInBox(const QString& message) {
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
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
    return {shown, format};
}

}  // namespace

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
    // Nor what turns the text around it (U+202E shows "abc<RLO>gnp.exe" as "abcexe.png"), what
    // shows as nothing, or bytes that are not UTF-8.
    QTest::newRow("the error's file with a right-to-left override") << Thrower([] {
        throw jiami::IoError(ENOENT, "/tmp/abc\u202egnp.exe",
                             "Cannot open file \"/tmp/abc\u202egnp.exe\". Gone");
    }) << QStringList{"Cannot open file \"'/tmp/abc'$'\\342\\200\\256''gnp.exe'\". Gone."};
    QTest::newRow("a zero-width space elsewhere")
        << Thrower([] { throw std::runtime_error("pay\u200bpal"); })
        << QStringList{"pay\\342\\200\\213pal."};
    QTest::newRow("a file name that is not UTF-8") << Thrower([] {
        throw jiami::IoError(ENOENT, "/tmp/\xd6\xd0", "Cannot open file \"/tmp/\xd6\xd0\". Gone");
    }) << QStringList{"Cannot open file \"'/tmp/'$'\\326\\320'\". Gone."};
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
    const auto [shown, format] = ShownInBox(message);
    QCOMPARE(shown, message);
    QCOMPARE(format, Qt::PlainText);
}

// The box itself, which the lab's errors reach too, shows the escapes of a message that did not
// come through the central handler.
void ErrorDisplayTest::theErrorBoxShowsNothingThatHidesOrTurnsText() {
    const auto [shown, format] =
        ShownInBox(QStringLiteral("/tmp/abc\u202egnp.exe: File not found"));
    QCOMPARE(shown, QStringLiteral("/tmp/abc\\342\\200\\256gnp.exe: File not found"));
}

QTEST_MAIN(ErrorDisplayTest)
#include "error_display_test.moc"
