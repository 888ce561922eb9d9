// SPDX-License-Identifier: MIT
// The lab as a learner drives it: long indexes typed one digit at a time, under keys whose
// schedules give the index's round count many values, in both directions, at the window sizes a
// class meets. The window must survive every keystroke.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "lab/block_index_box.h"
#include "lab_fixture.h"

using namespace jiami;
using jiami::test::Key;
using jiami::test::Lab;

namespace {

// Types `digits` into the index box one at a time, as a learner at the keyboard does.
void TypeIndex(const Lab& lab, const QString& digits) {
    auto* index = lab.Find<BlockIndexBox>(QStringLiteral("blockIndex"));
    index->setFocus();
    auto* edit = index->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar digit : digits) {
        QTest::keyClick(edit, digit.toLatin1());
        QCoreApplication::processEvents();
    }
}

}  // namespace

class LabLearnerTest : public QObject {
    Q_OBJECT

  private slots:
    void typingALongIndexKeepsTheWindow_data();
    void typingALongIndexKeepsTheWindow();
};

void LabLearnerTest::typingALongIndexKeepsTheWindow_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("index");
    struct Row {
        const char* name;
        quint32 seed;
        const char* schedule;
        QSize size;
        const char* index;
    };
    const Row rows[] = {
        {"golden seed, default window",
         2654435769u,
         "7051938",
         {1240, 760},
         "18446744073709551615"},
        {"golden seed, 1280x800", 2654435769u, "7051938", {1280, 800}, "18446744073709551615"},
        {"built-in key, default window", 0, "3141592", {1240, 760}, "18446744073709551615"},
        {"built-in key, 1280x800", 0, "3141592", {1280, 800}, "12345678901234567890"},
        {"every round count, 1280x800", 12345, "0123456", {1280, 800}, "9876543210987654321"},
        {"tens and ones, 1280x1024", 4294967295u, "9080706", {1280, 1024}, "18446744073709551615"},
    };
    for (const Row& row : rows) {
        for (int direction = 0; direction < 2; ++direction) {
            QTest::newRow(QStringLiteral("%1, %2")
                              .arg(QLatin1String(row.name), direction == 0 ? "encrypt" : "decrypt")
                              .toUtf8())
                << row.seed << QString::fromLatin1(row.schedule) << direction << row.size
                << QString::fromLatin1(row.index);
        }
    }
}

void LabLearnerTest::typingALongIndexKeepsTheWindow() {
    QFETCH(quint32, seed);
    QFETCH(QString, schedule);
    QFETCH(int, direction);
    QFETCH(QSize, size);
    QFETCH(QString, index);
    Lab lab(Key(seed, schedule.toLatin1().constData()));
    LabWindow& window = lab.Open();
    window.resize(size);
    lab.Find<QComboBox>(QStringLiteral("source"))->setCurrentIndex(1);
    lab.Find<QLineEdit>(QStringLiteral("blockInput"))->setText(QStringLiteral("春眠不觉"));
    lab.Find<QComboBox>(QStringLiteral("direction"))->setCurrentIndex(direction);
    TypeIndex(lab, index);
    QCOMPARE(window.Session().Index(), index.toULongLong());
    QVERIFY(lab.errors.isEmpty());
}

QTEST_MAIN(LabLearnerTest)
#include "lab_learner_test.moc"
