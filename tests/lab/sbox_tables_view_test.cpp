// SPDX-License-Identifier: MIT
// The S-box's tables in the lab: the figures of the session's key beside random permutations,
// and a click on the heat map picking a row and a column.
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "lab/sbox_tables_view.h"
#include "lab_fixture.h"

namespace jiami {

class SboxTablesViewTest : public QObject {
    Q_OBJECT

  private slots:
    void ShowsTheKeysFiguresAndThePickedEntry() {
        test::Lab lab(test::Key(0, "3141592"));
        lab.Open();
        lab.ShowView(QStringLiteral("tables"));
        auto* figures = lab.Find<QLabel>(QStringLiteral("tableFigures"));
        auto* picked = lab.Find<QLabel>(QStringLiteral("pickedEntry"));
        auto* map = lab.Find<SboxTableMap>(QStringLiteral("sboxTableMap"));
        QTRY_VERIFY(figures->text().contains(QStringLiteral("30 of 256")));
        // The built-in S-box's likeliest difference, picked at start.
        QVERIFY2(picked->text().contains(QStringLiteral("ddt[53][53] = 30")),
                 qPrintable(picked->text()));

        QTest::mouseClick(map, Qt::LeftButton, {}, map->CellRect(0x8a, 0x8a).center());
        QVERIFY2(picked->text().contains(QStringLiteral("ddt[8a][8a] = 24")),
                 qPrintable(picked->text()));

        lab.Find<QComboBox>(QStringLiteral("whichTable"))->setCurrentIndex(1);
        QVERIFY(figures->text().contains(QStringLiteral("50 of 128")));
        QTest::mouseClick(map, Qt::LeftButton, {}, map->CellRect(0x35, 0x35).center());
        QVERIFY2(picked->text().contains(QStringLiteral("lat[35][35] = ")),
                 qPrintable(picked->text()));
    }
};

}  // namespace jiami

QTEST_MAIN(jiami::SboxTablesViewTest)
#include "sbox_tables_view_test.moc"
