// SPDX-License-Identifier: MIT
// The lab's attacks without known plaintext: the tables read off chosen text for planted keys
// with and without the digits 0 and 1, and the search that knows only that the plaintext is
// Chinese.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "cipher/seed_tables.h"
#include "lab/chosen_attack_view.h"
#include "lab_fixture.h"

namespace jiami {

namespace {

// The attack view's levels of what is known that need no known text.
constexpr int ChosenLevel = 2;
constexpr int ChineseOnlyLevel = 3;

void ShowLevel(const test::Lab& lab, int level) {
    lab.ShowView(QStringLiteral("attack"));
    lab.Find<QComboBox>(QStringLiteral("attackKnown"))->setCurrentIndex(level);
    QCoreApplication::processEvents();
}

}  // namespace

class ChosenAttackViewTest : public QObject {
    Q_OBJECT

  private slots:
    void ReadsTheTablesWhereTheScheduleAllows_data() {
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0 and 1") << "3041592"
                                 << "equal to the secret's";
        QTest::newRow("0 without 1") << "3042592"
                                     << "no class has two rounds";
        QTest::newRow("neither") << "3242592"
                                 << "no class has one round";
    }

    void ReadsTheTablesWhereTheScheduleAllows() {
        QFETCH(QString, schedule);
        QFETCH(QString, expected);
        test::Lab lab(test::Key(0, "3141592"));
        lab.Open();
        ShowLevel(lab, ChosenLevel);
        auto* view = lab.Find<ChosenAttackView>(QStringLiteral("chosenAttackView"));
        view->SetSecret(test::Key(77, schedule.toLatin1().constData()), 0);
        QTest::mouseClick(lab.Find<QPushButton>(QStringLiteral("readTables")), Qt::LeftButton);
        const QString result = lab.Find<QLabel>(QStringLiteral("tablesResult"))->text();
        QVERIFY2(result.contains(expected), qPrintable(result));
        QVERIFY2(result.contains(QStringLiteral("the secret's: ") + schedule), qPrintable(result));
    }

    void FindsTheSecretKnowingOnlyThatItIsChinese() {
        test::Lab lab(test::Key(0, "3141592"));
        lab.Open();
        ShowLevel(lab, ChineseOnlyLevel);
        auto* view = lab.Find<ChosenAttackView>(QStringLiteral("chosenAttackView"));
        constexpr std::uint64_t Position = (std::uint64_t{5} << 20) + 12345;
        view->SetSecret(test::Key(SeedAtPosition(Position), "2718281"), Position);
        QTest::mouseClick(lab.Find<QPushButton>(QStringLiteral("searchText")), Qt::LeftButton);
        const QString result = lab.Find<QLabel>(QStringLiteral("textResult"))->text();
        QVERIFY2(result.contains(QStringLiteral("1. seed %1, schedule 2718281, reads as GBK, score "
                                                "1.000  ← the secret")
                                     .arg(SeedAtPosition(Position))),
                 qPrintable(result));
    }

    // The walk's pages: the likeliest column difference through four rounds of the built-in
    // key, and the weaknesses' figures of a key with digits 0.
    void WalksADifferenceAndShowsTheWeaknesses() {
        test::Lab lab(test::Key(0, "0140592"));
        lab.Open();
        lab.ShowView(QStringLiteral("tables"));
        lab.Find<QTabWidget>(QStringLiteral("breakingPages"))->setCurrentIndex(1);
        const QString walk = lab.Find<QLabel>(QStringLiteral("walk"))->text();
        QVERIFY2(walk.contains(QStringLiteral("input difference 0101000001000100")),
                 qPrintable(walk));
        QVERIFY2(walk.contains(QStringLiteral("    4  ")), qPrintable(walk));
        lab.ShowView(QStringLiteral("attack"));
        lab.Find<QTabWidget>(QStringLiteral("attackTabs"))->setCurrentIndex(1);
        const QString weaknesses = lab.Find<QLabel>(QStringLiteral("weaknessFigures"))->text();
        QVERIFY2(weaknesses.contains(QStringLiteral("classes 0, 3 (29 % of all blocks)")),
                 qPrintable(weaknesses));
        QVERIFY2(weaknesses.contains(QStringLiteral("differential uniformity 30")),
                 qPrintable(weaknesses));
    }

    // The seed's page: the identity, a swap stepped to, and the built-in key's S at the end.
    void StepsThroughTheSwapsOfASeed() {
        test::Lab lab(test::Key(0, "3141592"));
        lab.Open();
        lab.ShowView(QStringLiteral("tables"));
        lab.Find<QTabWidget>(QStringLiteral("breakingPages"))->setCurrentIndex(2);
        auto* step = lab.Find<QSlider>(QStringLiteral("buildStep"));
        auto* swap = lab.Find<QLabel>(QStringLiteral("buildSwap"));
        auto* tables = lab.Find<QLabel>(QStringLiteral("buildTables"));
        QVERIFY(swap->text().contains(QStringLiteral("Still in place: 64 of 64 bits, 256 of 256")));
        step->setValue(202);
        QVERIFY2(swap->text().contains(QStringLiteral("Swap 202 of 402: Random(255) drew")),
                 qPrintable(swap->text()));
        step->setValue(402);
        // Seed 0's S begins 74, 246, 2, 137 (in hex 4a f6 02 89), and 255 stays.
        QVERIFY2(tables->text().contains(QStringLiteral(" 4a  f6  02  89 ")),
                 qPrintable(tables->text()));
        QVERIFY(tables->text().endsWith(QStringLiteral(" ff \n")));
    }
};

}  // namespace jiami

QTEST_MAIN(jiami::ChosenAttackViewTest)
#include "chosen_attack_view_test.moc"
