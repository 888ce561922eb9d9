// SPDX-License-Identifier: MIT
// The window as laid out: the components at their places and sizes for the screen's resolution,
// their captions and fonts, the colours, the tab order.
#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QKeySequence>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <memory>

#include "ui/form1.h"
#include "ui_test_support.h"

using jiami::TForm1;
using jiami::test::WindowInWorkspace;

namespace {

// The layout is given at 120 pixels per inch.
int AtScreen(int pixels) {
    return qRound(pixels * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 120.0);
}

QRect AtScreen(QRect r) {
    return {AtScreen(r.x()), AtScreen(r.y()), AtScreen(r.width()), AtScreen(r.height())};
}

const QStringList SongFamilies = {"SimSun", "宋体", "AR PL UMing CN", "WenQuanYi Micro Hei Mono"};
// The Song (Ming) faces whose Latin letters and space are half as wide as a Chinese character.
const QStringList MingFamilies = {"SimSun", "宋体", "AR PL UMing CN"};

// A line of the text area's text: the block of the document that holds it, laid out, and where
// in the block it starts (short lines share a block).
struct ShownLine {
    QTextBlock block;
    int start = 0;
    bool isValid() const { return block.isValid(); }
    QString text() const { return block.text().mid(start).section(QChar::LineSeparator, 0, 0); }
};

ShownLine LaidOutLine(QPlainTextEdit* memo, const QString& text) {
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        int start = 0;
        for (const QString& line : block.text().split(QChar::LineSeparator)) {
            if (line == text) {
                memo->document()->documentLayout()->blockBoundingRect(block);
                return {block, start};
            }
            start += static_cast<int>(line.size()) + 1;
        }
    }
    return {};
}

}  // namespace

class Form1LayoutTest : public QObject {
    Q_OBJECT

  private slots:
    void formAtItsPlace();
    void components_data();
    void components();
    void tabOrder();
    void memoShowsYellowOnBlue();
    void poemTitleLinesUp();
    void statusBarKeepsToTheBottom();
};

void Form1LayoutTest::formAtItsPlace() {
    WindowInWorkspace window;
    QCOMPARE(window.form->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(window.form->geometry(), AtScreen(QRect(192, 107, 672, 435)));
    QCOMPARE(window.form->palette().color(QPalette::Window), QColor(192, 220, 192));
    QCOMPARE(window.form->font().pixelSize(), AtScreen(14));
    QVERIFY(window.form->findChildren<QMenuBar*>().isEmpty());
}

void Form1LayoutTest::components_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("fontPixels");  // 0: the form's font
    QTest::newRow("exit") << "exit" << QRect(571, 354, 74, 31) << "退出" << 17;
    QTest::newRow("Memo1") << "Memo1" << QRect(20, 49, 533, 336) << QString() << 20;
    QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 416, 672, 19) << QString() << 0;
    QTest::newRow("open") << "open" << QRect(571, 49, 60, 31) << "打开" << 17;
    QTest::newRow("jiami") << "jiami" << QRect(571, 98, 60, 31) << "加密" << 17;
    QTest::newRow("jiemi") << "jiemi" << QRect(568, 152, 60, 31) << "解密" << 18;
}

void Form1LayoutTest::components() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(int, fontPixels);
    WindowInWorkspace window;
    QWidget* component = window.Find<QWidget>(qPrintable(name));

    QCOMPARE(component->geometry(), AtScreen(geometry));
    if (auto* button = qobject_cast<QPushButton*>(component)) {
        QCOMPARE(button->text(), caption);
        QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
    }
    if (fontPixels == 0) {
        QCOMPARE(component->font().pixelSize(), window.form->font().pixelSize());
    } else {
        QCOMPARE(component->font().pixelSize(), AtScreen(fontPixels));
        // The first of the Song families that is installed, alone, so that Qt does not search
        // fallbacks for the missing ones.
        QString installed;
        for (const QString& family : SongFamilies) {
            if (installed.isEmpty() && QFontDatabase::hasFamily(family)) {
                installed = family;
            }
        }
        QCOMPARE(component->font().families(), QStringList{installed});
        // One of the CJK faces is really there (fonts-wqy-microhei is installed).
        QVERIFY2(SongFamilies.contains(QFontInfo(component->font()).family()),
                 qPrintable(QFontInfo(component->font()).family()));
    }
}

void Form1LayoutTest::tabOrder() {
    WindowInWorkspace window;
    TForm1& form = *window.form;
    QWidget* const exit = window.Button("exit");
    const QList<QWidget*> expected = {
        exit, window.Memo(), window.Button("open"), window.Button("jiami"), window.Button("jiemi"),
        exit};
    QWidget* focus = exit;
    for (qsizetype i = 1; i < expected.size(); ++i) {
        do {
            focus = focus->nextInFocusChain();
        } while (focus->focusPolicy() == Qt::NoFocus || !focus->isVisibleTo(&form) ||
                 focus->parentWidget() != &form);
        QCOMPARE(focus, expected[i]);
    }
    // Tab leaves the text area instead of typing into it.
    QVERIFY(window.Memo()->tabChangesFocus());
}

void Form1LayoutTest::memoShowsYellowOnBlue() {
    WindowInWorkspace window;
    QPlainTextEdit* memo = window.Memo();
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    const QImage image = memo->viewport()->grab().toImage();
    int yellow = 0;
    int blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Anti-aliased yellow on blue: red and green rise together.
            if (c.red() > 64 && qAbs(c.red() - c.green()) < 32) {
                ++yellow;
            }
            if (c == QColor(0, 0, 255)) {
                ++blue;
            }
        }
    }
    QVERIFY2(yellow > 20, qPrintable(QString::number(yellow)));  // the eight x characters
    QVERIFY(blue > image.width() * image.height() * 9 / 10);
}

void Form1LayoutTest::poemTitleLinesUp() {
    if (std::none_of(MingFamilies.begin(), MingFamilies.end(),
                     [](const QString& family) { return QFontDatabase::hasFamily(family); })) {
        QSKIP(
            "no Ming face with half-width Latin is installed (SimSun, or AR PL UMing CN from "
            "the Debian package fonts-arphic-uming)");
    }
    WindowInWorkspace window;
    QPlainTextEdit* memo = window.Memo();
    QVERIFY2(MingFamilies.contains(QFontInfo(memo->font()).family()),
             qPrintable(QFontInfo(memo->font()).family()));
    window.Click("jiami");  // shows the sample text after the start-up text

    // As the text area draws them: every byte of GBK one column, so the poet's name starts
    // where the 16-byte heading ends, and the eight x are half the heading.
    const ShownLine heading = LaidOutLine(memo, QStringLiteral("这是一个示范表演"));
    const ShownLine title = LaidOutLine(memo, QStringLiteral("春晓            Quorin"));
    const ShownLine start = LaidOutLine(memo, QStringLiteral("xxxxxxxx"));
    QVERIFY(heading.isValid() && title.isValid() && start.isValid());
    // x of a character position from the line's start, in pixels.
    const auto x = [](const ShownLine& shown, int position) {
        const QTextLine line = shown.block.layout()->lineForTextPosition(shown.start);
        return line.cursorToX(shown.start + position) - line.cursorToX(shown.start);
    };
    const qreal headingWidth = x(heading, 8);
    QVERIFY(headingWidth > 0);
    QCOMPARE(x(title, static_cast<int>(title.text().indexOf(u'Q'))), headingWidth);
    QCOMPARE(x(title, 2), headingWidth / 4);  // 春晓, four bytes
    QCOMPARE(x(start, 8), headingWidth / 2);
}

void Form1LayoutTest::statusBarKeepsToTheBottom() {
    WindowInWorkspace window;
    window.form->resize(AtScreen(800), AtScreen(600));
    QTRY_COMPARE(window.Find<QStatusBar>("StatusBar1")->geometry(),
                 QRect(0, AtScreen(600) - AtScreen(19), AtScreen(800), AtScreen(19)));
}

QTEST_MAIN(Form1LayoutTest)
#include "form1_layout_test.moc"
