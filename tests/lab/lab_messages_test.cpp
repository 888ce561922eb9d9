// SPDX-License-Identifier: MIT
// The lab's error display shows a file name's control characters as escapes, never as they are.
#include <QTest>
#include <memory>

#include "cipher/cipher.h"
#include "lab/lab_key.h"
#include "lab/lab_window.h"
#include "support/test_files.h"

using namespace jiami;

class LabMessagesTest : public QObject {
    Q_OBJECT

  private slots:
    void aNamesControlCharactersShowAsEscapes();
};

void LabMessagesTest::aNamesControlCharactersShowAsEscapes() {
    test::TempFolder folder;
    LabWindow window(LabKey(CipherKey{}, std::string()), folder.Path());
    QStringList shown;
    window.SetErrorDisplay([&](const QString& message) { shown << message; });
    // A PNG into a folder that is not there: the error names the file.
    const std::string name = (folder / "no\x1b]0;owned\x07" / "view.png").string();
    QVERIFY(!window.ExportCurrentView(QString::fromStdString(name)));
    QCOMPARE(shown.size(), 1);
    for (const QChar c : shown.first()) {
        QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7f, qPrintable(shown.first()));
    }
    QVERIFY2(shown.first().contains(QStringLiteral("no\\033]0;owned\\a")),
             qPrintable(shown.first()));
}

QTEST_MAIN(LabMessagesTest)
#include "lab_messages_test.moc"
