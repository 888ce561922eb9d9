// SPDX-License-Identifier: MIT
// The text area with lines longer than one of its blocks holds: the text comes back as it was
// set, through edits next to the places where a line goes on in the next block, through undo
// and copy; a long line of letters wraps as if it were in one block.
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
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
    for (const QChar key : keys) {
        if (key == u'\n') {
            QTest::keyClick(&memo, Qt::Key_Return);
        } else if (key == u'\b') {
            QTest::keyClick(&memo, Qt::Key_Backspace);
        } else if (key == u'\x7f') {
            QTest::keyClick(&memo, Qt::Key_Delete);
        } else {
            QTest::keyClicks(&memo, QString(key));
        }
    }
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

QTEST_MAIN(MemoTest)
#include "memo_test.moc"
