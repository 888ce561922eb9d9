// SPDX-License-Identifier: MIT
// The central handler: whatever a handler throws is shown once, with its full stop, and goes
// no further.
#include <QTest>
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
        << Thrower([] { throw std::bad_alloc(); }) << QStringList{"std::bad_alloc."};
    QTest::newRow("anything else") << Thrower([] { throw 42; }) << QStringList{"Unknown error."};
}

void ErrorDisplayTest::showsWhatLeavesAHandler() {
    QFETCH(Thrower, body);
    QFETCH(QStringList, shown);
    jiami::test::RecordingErrorDisplay display;
    jiami::RunHandler(display, nullptr, body);
    QCOMPARE(display.messages, shown);
}

QTEST_MAIN(ErrorDisplayTest)
#include "error_display_test.moc"
