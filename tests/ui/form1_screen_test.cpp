// SPDX-License-Identifier: MIT
// The window on the screen: at its laid-out place where it fits, moved (never resized) onto the
// screen's available area where it does not. CTest runs this on a 1280 x 1024 screen as laid
// out, at twice the scale (QT_SCALE_FACTOR=2) and at 192 dots per inch (as Xft.dpi 192 gives).
#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QTest>

#include "ui/screen_fit.h"
#include "ui_test_support.h"

using jiami::FitOnScreen;
using jiami::test::WindowInWorkspace;

namespace {

// The layout is given at 120 pixels per inch.
int AtScreen(int pixels) {
    return qRound(pixels * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 120.0);
}

}  // namespace

class Form1ScreenTest : public QObject {
    Q_OBJECT

  private slots:
    void fitOnScreen_data();
    void fitOnScreen();
    void windowOnScreen();
};

void Form1ScreenTest::fitOnScreen_data() {
    QTest::addColumn<QRect>("client");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    // The frame is 3 pixels on three sides and 22 at the top, around a 538 x 348 client area.
    QTest::newRow("fits: stays") << QRect(154, 86, 538, 348) << QRect(0, 0, 1280, 1024)
                                 << QRect(154, 86, 538, 348);
    QTest::newRow("fits exactly: stays")
        << QRect(3, 22, 538, 348) << QRect(0, 0, 544, 373) << QRect(3, 22, 538, 348);
    QTest::newRow("past the right edge: moved left")
        << QRect(154, 86, 538, 348) << QRect(0, 0, 640, 512) << QRect(99, 86, 538, 348);
    QTest::newRow("past the bottom: moved up")
        << QRect(154, 300, 538, 348) << QRect(0, 0, 1280, 600) << QRect(154, 249, 538, 348);
    QTest::newRow("under a panel on the left and top: moved right and down")
        << QRect(50, 10, 538, 348) << QRect(100, 30, 1180, 994) << QRect(103, 52, 538, 348);
    QTest::newRow("larger than the screen: its top-left corner on it")
        << QRect(154, 86, 538, 348) << QRect(0, 0, 400, 300) << QRect(3, 22, 538, 348);
}

void Form1ScreenTest::fitOnScreen() {
    QFETCH(QRect, client);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(FitOnScreen(client, QMargins(3, 22, 3, 3), available), expected);
}

void Form1ScreenTest::windowOnScreen() {
    WindowInWorkspace window;
    const QRect available = window.form->screen()->availableGeometry();
    const QRect laidOut(AtScreen(192), AtScreen(107), AtScreen(672), AtScreen(435));
    const QMargins frame(AtScreen(4), AtScreen(28), AtScreen(4), AtScreen(4));
    const QRect shown = window.form->geometry();

    QCOMPARE(shown.size(), laidOut.size());
    const bool fits = available.contains(laidOut.marginsAdded(frame));
    // The scaled runs are set up so that the laid-out place is off the screen.
    QCOMPARE(fits, !qEnvironmentVariableIsSet("JIAMI_TEST_WINDOW_OVERFLOWS"));
    if (fits) {
        QCOMPARE(shown, laidOut);
    } else {
        QVERIFY(available.contains(shown.marginsAdded(frame)));
        // Moved left just enough, the buttons on the right are on the screen.
        QCOMPARE(shown.marginsAdded(frame).right(), available.right());
        QCOMPARE(shown.top(), laidOut.top());
        const QPushButton* exit = window.Button("exit");
        QVERIFY(available.contains(QRect(exit->mapToGlobal(QPoint(0, 0)), exit->size())));
    }
}

QTEST_MAIN(Form1ScreenTest)
#include "form1_screen_test.moc"
