// SPDX-License-Identifier: MIT
// The text area with lines longer than one of its blocks holds: the text comes back as it was
// set, through edits next to the places where a line goes on in the next block, through undo
// and copy; a long line of letters wraps as if it were in one block. Many short lines share
// blocks: the text, edits and their undo, copy, the scroll bar and a triple click treat each
// line as a line of its own.
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <functional>

#include "ui/memo.h"

using jiami::TMemo;

// An edit of the text as the user sees it, at letter k of the long line.
using Edit = std::function<QString(QString, qsizetype)>;
Q_DECLARE_METATYPE(Edit)

namespace {

constexpr qsizetype Longest = TMemo::LongestBlock;

// `count` letters a to z, over and over: no place to break a line.
QString Letters(qsizetype count) {
    QString text;
    for (qsizetype i = 0; i < count; ++i) {
        text += QChar(static_cast<char16_t>(u'a' + i % 26));
    }
    return text;
}

// The text as the document's raw text has it: U+2029 between paragraphs.
QString Raw(QString text) {
    return text.replace(u'\n', QChar::ParagraphSeparator);
}

// `count` lines "0", "1", ... (no line break after the last).
QString Numbered(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines << QString::number(i);
    }
    return lines.join(u'\n');
}

// Where line `line` of `text` starts.
int LineStart(const QString& text, int line) {
    qsizetype at = 0;
    for (int i = 0; i < line; ++i) {
        at = text.indexOf(u'\n', at) + 1;
    }
    return static_cast<int>(at);
}

// A shown text area of the window's width, in a face whose letters are of one width.
struct ShownMemo {
    TMemo memo;
    ShownMemo() {
        memo.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        memo.resize(533, 336);
        memo.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        memo.show();
        if (!QTest::qWaitForWindowExposed(&memo)) {
            qFatal("the text area was never exposed");
        }
    }
};

// Types `keys` into the text area: \n is Return, \r Shift+Return, \b Backspace, \x7f Delete,
// any other character itself.
void TypeKeys(TMemo& memo, const QString& keys) {
    for (const QChar key : keys) {
        if (key == u'\n') {
            QTest::keyClick(&memo, Qt::Key_Return);
        } else if (key == u'\r') {
            QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
        } else if (key == u'\b') {
            QTest::keyClick(&memo, Qt::Key_Backspace);
        } else if (key == u'\x7f') {
            QTest::keyClick(&memo, Qt::Key_Delete);
        } else {
            QTest::keyClicks(&memo, QString(key));
        }
    }
}

}  // namespace

class MemoTest : public QObject {
    Q_OBJECT

  private slots:
    void longLinesComeBackAsSet_data();
    void longLinesComeBackAsSet();
    void longLineOfLettersWrapsAsOne();
    void editsNextToAContinuation_data();
    void editsNextToAContinuation();
    void copyLeavesContinuationsOut();
    void shortLinesShareBlocks();
    void editsAcrossSharedLines_data();
    void editsAcrossSharedLines();
    void tripleClickSelectsOneLine();
};

void MemoTest::longLinesComeBackAsSet_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("split");  // whether the text needs more blocks than lines
    QTest::newRow("short lines") << QStringLiteral("ab\ncd\n") << false;
    QTest::newRow("half a block") << Letters(Longest / 2) << false;
    QTest::newRow("one character more") << Letters(Longest + 1) << true;
    QTest::newRow("many blocks, then short lines")
        << Letters(10 * Longest + 7) + "\n\nx\n" + Letters(3 * Longest) << true;
    QTest::newRow("words: blocks end after a space")
        << QString("word ").repeated(2000) + "\n" + QString("w ").repeated(3000) << true;
    QTest::newRow("bytes that are not GBK, as stand-ins")
        << QString(3 * Longest, QChar(0xdc81)) + QString::fromUtf16(u"中\xdcff") << true;
    QTest::newRow("a surrogate pair across a block's end")
        << Letters(Longest - 1) + QString::fromUtf16(u"\U0001F600") + Letters(Longest) << true;
    QTest::newRow("many short lines") << Numbered(5000) + "\n" << false;
    QTest::newRow("empty lines only") << QString(5000, u'\n') << false;
    QTest::newRow("short lines around long ones")
        << QString(300, u'\n') + Letters(Longest) + "\n" + Numbered(400) + "\n" +
               Letters(2 * Longest + 5) + "\n\n" + Letters(Longest - 1)
        << false;
    QTest::newRow("a line break at a block's end")
        << Letters(Longest) + "\n" + Letters(Longest + 2) + "\n"
        << true;
}

void MemoTest::longLinesComeBackAsSet() {
    QFETCH(QString, text);
    QFETCH(bool, split);
    ShownMemo shown;
    TMemo& memo = shown.memo;

    memo.SetText(text);

    QCOMPARE(memo.Text(), Raw(text));
    QVERIFY(!memo.document()->isModified());
    const int lines = static_cast<int>(text.count(u'\n')) + 1;
    QCOMPARE(memo.document()->blockCount() > lines, split);
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
        QVERIFY(block.length() - 1 <= Longest);
        const QTextBlock next = block.next();
        if (next.isValid() && !block.text().isEmpty() && !next.text().isEmpty()) {
            QVERIFY2(
                !block.text().back().isHighSurrogate() || !next.text().front().isLowSurrogate(),
                "a surrogate pair was cut");
        }
    }
    // Set again over a text of blocks, it is the new text alone.
    memo.SetText(QStringLiteral("x"));
    QCOMPARE(memo.Text(), QStringLiteral("x"));
}

void MemoTest::longLineOfLettersWrapsAsOne() {
    ShownMemo shown;
    TMemo& memo = shown.memo;
    memo.SetText(Letters(20 * Longest));
    QVERIFY(memo.document()->blockCount() > 1);

    // Every screen line but the last holds as many letters as the first, block ends or not.
    QList<int> lengths;
    QAbstractTextDocumentLayout* layout = memo.document()->documentLayout();
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block);  // lays the block out
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            lengths << block.layout()->lineAt(i).textLength();
        }
    }
    QVERIFY(lengths.size() > 20);
    QVERIFY(lengths.first() > 10);
    for (qsizetype i = 0; i + 1 < lengths.size(); ++i) {
        QCOMPARE(lengths[i], lengths.first());
    }
}

void MemoTest::editsNextToAContinuation_data() {
    // The cursor starts at the end of the first block (`atEnd`) or at the start of the second,
    // both at letter `k` of the line; `select` moves it that many positions, keeping the anchor,
    // then the keys are typed. `edited` is the edit of the line as the user sees it, `undone`
    // the text once all that can be undone is undone.
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<int>("select");
    QTest::addColumn<QString>("keys");  // '\n' Return, '\b' Backspace, '\x7f' Delete
    QTest::addColumn<Edit>("edited");
    QTest::addColumn<Edit>("undone");
    const Edit unchanged = [](QString t, qsizetype) { return t; };
    const Edit insertZ = [](QString t, qsizetype k) { return t.insert(k, u'z'); };
    const Edit insertBreak = [](QString t, qsizetype k) { return t.insert(k, u'\n'); };
    const Edit removeThree = [](QString t, qsizetype k) { return t.remove(k - 3, 3); };
    QTest::newRow("typed at a block's end") << true << 0 << "z" << insertZ << unchanged;
    QTest::newRow("typed at the next block's start") << false << 0 << "z" << insertZ << unchanged;
    QTest::newRow("Return at a block's end") << true << 0 << "\n" << insertBreak << unchanged;
    QTest::newRow("Return at the next block's start") << false << 0 << "\n"
                                                      << insertBreak << unchanged;
    QTest::newRow("Backspace at the next block's start")
        << false << 0 << "\b" << Edit([](QString t, qsizetype k) { return t.remove(k - 1, 1); })
        << unchanged;
    QTest::newRow("Delete at a block's end")
        << true << 0 << "\x7f" << Edit([](QString t, qsizetype k) { return t.remove(k, 1); })
        << unchanged;
    // Removing a block's end takes the undo history with it.
    QTest::newRow("a selection across, deleted")
        << false << -4 << "\b" << removeThree << removeThree;
    // The first key replaces the selection in one step, which goes with the history; the
    // second can be undone.
    QTest::newRow("a selection across, typed over")
        << true << 4 << "yz"
        << Edit([](QString t, qsizetype k) { return t.replace(k, 3, QStringLiteral("yz")); })
        << Edit([](QString t, qsizetype k) { return t.replace(k, 3, u'y'); });
}

void MemoTest::editsNextToAContinuation() {
    QFETCH(bool, atEnd);
    QFETCH(int, select);
    QFETCH(QString, keys);
    QFETCH(Edit, edited);
    QFETCH(Edit, undone);
    ShownMemo shown;
    TMemo& memo = shown.memo;
    const QString text = Letters(3 * Longest) + "\nlast";
    memo.SetText(text);
    const qsizetype k = memo.document()->firstBlock().length() - 1;
    QVERIFY(k > 0 && k < 3 * Longest);

    QTextCursor cursor(memo.document());
    cursor.setPosition(static_cast<int>(atEnd ? k : k + 1));
    cursor.setPosition(cursor.position() + select, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    TypeKeys(memo, keys);
    QCOMPARE(memo.Text(), Raw(edited(text, k)));

    while (memo.document()->isUndoAvailable()) {
        memo.undo();
    }
    QCOMPARE(memo.Text(), Raw(undone(text, k)));
    while (memo.document()->isRedoAvailable()) {
        memo.redo();
    }
    QCOMPARE(memo.Text(), Raw(edited(text, k)));
}

void MemoTest::copyLeavesContinuationsOut() {
    ShownMemo shown;
    TMemo& memo = shown.memo;
    const QString text = QStringLiteral("head\n") + Letters(4 * Longest) + QStringLiteral("\ntail");
    memo.SetText(text);

    memo.selectAll();
    memo.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);

    // Pasted back over itself, the text is as it was.
    memo.paste();
    QCOMPARE(memo.Text(), Raw(text));
}

void MemoTest::shortLinesShareBlocks() {
    ShownMemo shown;
    TMemo& memo = shown.memo;
    const int count = 20000;
    const QString text = Numbered(count);
    memo.SetText(text);
    QCoreApplication::processEvents();  // the scroll bar comes and narrows the text
    QVERIFY2(memo.document()->blockCount() < count / 50, "each line has a block of its own");

    memo.selectAll();
    memo.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);

    // The scroll bar spans every line, the last page at its end, and where it is set the line
    // of that number is at the top, whether the blocks on the way are laid out or not; a new
    // width keeps the line at the top where it is.
    QScrollBar* bar = memo.verticalScrollBar();
    const int rows = memo.viewport()->height() / memo.fontMetrics().lineSpacing();
    QVERIFY(rows > 5);
    QVERIFY2(bar->maximum() >= count - rows - 1 && bar->maximum() <= count - rows + 1,
             qPrintable(QString::number(bar->maximum())));
    const auto topLine = [&memo] {
        const QTextCursor top = memo.cursorForPosition(QPoint(5, 5));
        const QString block = top.block().text();
        const qsizetype at = top.positionInBlock();
        const qsizetype from = at == 0 ? 0 : block.lastIndexOf(QChar::LineSeparator, at - 1) + 1;
        const qsizetype to = block.indexOf(QChar::LineSeparator, at);
        return block.mid(from, (to < 0 ? block.size() : to) - from);
    };
    for (const int line : {count / 2, 137, count - rows, count / 2 + 999, 0, 15555}) {
        bar->setValue(line);
        QCoreApplication::processEvents();
        QCOMPARE(topLine(), QString::number(line));
    }
    memo.resize(memo.width() - 40, memo.height());
    QCoreApplication::processEvents();
    QCOMPARE(topLine(), QStringLiteral("15555"));
    QCOMPARE(bar->value(), 15555);
}

void MemoTest::editsAcrossSharedLines_data() {
    // The cursor starts at the start of line 10 of 40 short lines, moves `select` positions
    // keeping the anchor, then the keys are typed. `edited` is the edit of the text at `k`, the
    // start of line 10. Undo brings the text back whole; redo makes the edit again.
    QTest::addColumn<int>("select");
    QTest::addColumn<QString>("keys");  // '\n' Return, '\r' Shift+Return, '\b' Backspace,
                                        // '\x7f' Delete
    QTest::addColumn<Edit>("edited");
    QTest::newRow("Backspace joins two lines")
        << 0 << "\b" << Edit([](QString t, qsizetype k) { return t.remove(k - 1, 1); });
    QTest::newRow("Delete at a line's end joins two lines")
        << -1 << "\x7f" << Edit([](QString t, qsizetype k) { return t.remove(k - 1, 1); });
    QTest::newRow("Return splits a line")
        << 1 << "\n"
        << Edit([](QString t, qsizetype k) { return t.replace(k, 1, u'\n'); });
    QTest::newRow("Shift+Return splits a line")
        << 0 << "\rz"
        << Edit([](QString t, qsizetype k) { return t.insert(k, QStringLiteral("\nz")); });
    QTest::newRow("a selection over three lines, typed over")
        << -8 << "yz"
        << Edit([](QString t, qsizetype k) { return t.replace(k - 8, 8, QStringLiteral("yz")); });
}

void MemoTest::editsAcrossSharedLines() {
    QFETCH(int, select);
    QFETCH(QString, keys);
    QFETCH(Edit, edited);
    ShownMemo shown;
    TMemo& memo = shown.memo;
    const QString text = Numbered(40);
    memo.SetText(text);
    QVERIFY(memo.document()->blockCount() == 1);
    const int k = LineStart(text, 10);

    QTextCursor cursor(memo.document());
    cursor.setPosition(k);
    cursor.setPosition(k + select, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    TypeKeys(memo, keys);
    QCOMPARE(memo.Text(), Raw(edited(text, k)));
    QCOMPARE(memo.toPlainText(), edited(text, k));

    while (memo.document()->isUndoAvailable()) {
        memo.undo();
    }
    QCOMPARE(memo.Text(), Raw(text));
    while (memo.document()->isRedoAvailable()) {
        memo.redo();
    }
    QCOMPARE(memo.Text(), Raw(edited(text, k)));
}

void MemoTest::tripleClickSelectsOneLine() {
    ShownMemo shown;
    TMemo& memo = shown.memo;
    const QString text = Numbered(40);
    memo.SetText(text);
    for (const int line : {0, 7, 39}) {
        QTextCursor cursor(memo.document());
        cursor.setPosition(LineStart(text, line));
        const QPoint point = memo.cursorRect(cursor).center() + QPoint(2, 0);
        QTest::mouseDClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, point);
        memo.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::number(line) + (line == 39 ? "" : "\n"));
        QTest::qWait(QApplication::doubleClickInterval() + 10);  // no triple click with the next
    }
}

QTEST_MAIN(MemoTest)
#include "memo_test.moc"
