// SPDX-License-Identifier: MIT
// The text buffer's bytes through a real text area and back: shown with '\n' breaks, taken
// back with CR LF, every byte kept, whether or not the user edited the text.
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "commands/errors.h"
#include "ui/memo_text.h"

using jiami::BufferFromMemoText;
using jiami::MemoTextFromBuffer;

class MemoTextTest : public QObject {
    Q_OBJECT

  private slots:
    void roundTripThroughTextArea_data();
    void roundTripThroughTextArea();
    void lineBreaksOfTheDocument();
    void unencodableCharacterNamesItsLine();
};

void MemoTextTest::roundTripThroughTextArea_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("GBK lines") << QByteArray("\xd6\xd0\xce\xc4\r\nabc")
                               << QStringLiteral("中文\nabc");
    QTest::newRow("final line break") << QByteArray("a\r\n") << QStringLiteral("a\n");
    QTest::newRow("empty lines") << QByteArray("\r\n\r\nb\r\n\r\n") << QStringLiteral("\n\nb\n\n");
    QTest::newRow("euro sign of code page 936") << QByteArray("\x80") << QStringLiteral("€");
    QTest::newRow("bytes that are not GBK") << QByteArray("\x81 \xff\xfe\r\n\xd6")
                                            << QString::fromUtf16(u"\xdc81 \xdcff\xdcfe\n\xdcd6");
    QTest::newRow("a NUL inside") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
    QTest::newRow("control characters and tabs")
        << QByteArray("\x01\t\x1a\x7f") << QString::fromUtf16(u"\x01\t\x1a\x7f");
}

void MemoTextTest::roundTripThroughTextArea() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QPlainTextEdit memo;
    memo.setPlainText(MemoTextFromBuffer(bytes.toStdString()));
    QCOMPARE(memo.toPlainText(), shown);

    // Taken back as it stands, and again after an edit at its end.
    QCOMPARE(QByteArray::fromStdString(BufferFromMemoText(memo.document()->toRawText())), bytes);
    memo.moveCursor(QTextCursor::End);
    memo.insertPlainText(QStringLiteral("z"));
    QCOMPARE(QByteArray::fromStdString(BufferFromMemoText(memo.document()->toRawText())),
             bytes + "z");
}

void MemoTextTest::lineBreaksOfTheDocument() {
    // Enter makes a new paragraph (U+2029 in the raw text); Shift+Enter a line separator.
    QPlainTextEdit memo;
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QTest::keyClicks(&memo, "a");
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "b");
    QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&memo, "c");
    QCOMPARE(QByteArray::fromStdString(BufferFromMemoText(memo.document()->toRawText())),
             QByteArray("a\r\nb\r\nc"));
    // A lone CR from elsewhere shows as a break of its own.
    QCOMPARE(MemoTextFromBuffer("a\rb\nc"), QStringLiteral("a\nb\nc"));
}

void MemoTextTest::unencodableCharacterNamesItsLine() {
    try {
        BufferFromMemoText(QStringLiteral("first\nsecond \U0001F600"));
        QFAIL("an emoji was encoded");
    } catch (const jiami::EncodingError& e) {
        const QString message = QString::fromUtf8(e.what());
        QVERIFY2(message.contains("U+1F600") && message.contains("2"), qPrintable(message));
    }
}

QTEST_MAIN(MemoTextTest)
#include "memo_text_test.moc"
