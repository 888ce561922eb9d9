// SPDX-License-Identifier: MIT
// Photographs jiami-lab's views for docs/lab.md: the real window, driven through its controls
// as a learner would (a bit clicked, a bit flipped, a measurement run), each view saved as a
// PNG with QWidget::grab. Run by scripts/lab-screenshots under Xvfb.
//   jiami-lab-screenshots OUTPUT_DIR
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <iostream>

#include "lab/attack_view.h"
#include "lab/avalanche_view.h"
#include "lab/bit_grid_widget.h"
#include "lab/block_index_box.h"
#include "lab/lab_window.h"
#include "lab/network_widget.h"
#include "lab/weakness_page.h"

namespace {

// Carries one window through a fixed series of views, so the block, the selections and the
// measurements made for one shot are still in place for those after it, and the order of the steps
// matters. Controls are found by object name and type, which must match the names the views give
// them. Save reports a file that cannot be written and the run goes on, while a measurement that
// overruns its time ends the run at once. The exit status is 0 when every picture was written, 1
// after a failure and 2 for wrong usage.
void Click(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

bool Save(QWidget& window, const QString& file) {
    // The wait runs the event loop, so layout changes and repaints caused by the last click are
    // done before the picture is taken.
    QTest::qWait(300);
    if (!window.grab().save(file, "PNG")) {
        std::cerr << "jiami-lab-screenshots: cannot write " << file.toStdString() << "\n";
        return false;
    }
    std::cout << "wrote " << file.toStdString() << "\n";
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: jiami-lab-screenshots OUTPUT_DIR\n";
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jiami-lab"));
    const QDir out(QString::fromLocal8Bit(argv[1]));

    std::filesystem::path drive;
    jiami::LabWindow window(jiami::LabKey::FromDefaultSettings(drive), drive);
    window.resize(1280, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    auto* views = window.findChild<QTabWidget*>(QStringLiteral("views"));
    auto* source = window.findChild<QComboBox*>(QStringLiteral("source"));
    auto* input = window.findChild<QLineEdit*>(QStringLiteral("blockInput"));
    auto* index = window.findChild<jiami::BlockIndexBox*>(QStringLiteral("blockIndex"));
    source->setCurrentIndex(1);
    input->setText(QStringLiteral("春眠不觉"));
    index->SetValue(2);  // 5 rounds with the built-in schedule

    // The rounds: step 4 shown, bit 19 of step 3 chosen.
    auto* next = window.findChild<QPushButton*>(QStringLiteral("next"));
    for (int i = 0; i < 3; ++i) {
        Click(next, next->rect().center());
    }
    auto* strip = window.findChild<jiami::BitGridWidget*>(QStringLiteral("stripGrid3"));
    Click(strip, strip->CellRect(19).center());
    views->setCurrentIndex(0);
    bool ok = Save(window, out.filePath(QStringLiteral("lab-rounds.png")));
    // The same strip with the likeliest trail's difference marked.
    auto* walk = window.findChild<QCheckBox*>(QStringLiteral("showWalk"));
    walk->setChecked(true);
    ok = Save(window, out.filePath(QStringLiteral("lab-rounds-difference.png"))) && ok;
    walk->setChecked(false);

    views->setCurrentIndex(1);
    window.findChild<QSpinBox*>(QStringLiteral("column"))->setValue(2);
    // The inspector on a unit one bit away from the one that fires: its sum is 6.
    auto* network = window.findChild<jiami::NetworkWidget*>(QStringLiteral("network"));
    Click(network, network->UnitRect(network->Network().firedUnit ^ 0x04).center());
    ok = Save(window, out.filePath(QStringLiteral("lab-network.png"))) && ok;

    views->setCurrentIndex(2);
    ok = Save(window, out.filePath(QStringLiteral("lab-permutation.png"))) && ok;

    views->setCurrentIndex(3);
    auto* avalancheTabs = window.findChild<QTabWidget*>(QStringLiteral("avalancheTabs"));
    avalancheTabs->setCurrentIndex(0);
    auto* flip = window.findChild<jiami::BitGridWidget*>(QStringLiteral("flipGrid"));
    Click(flip, flip->CellRect(10).center());
    ok = Save(window, out.filePath(QStringLiteral("lab-avalanche.png"))) && ok;

    avalancheTabs->setCurrentIndex(1);
    auto* start = window.findChild<QPushButton*>(QStringLiteral("startAggregate"));
    Click(start, start->rect().center());
    auto* avalanche = window.findChild<jiami::AvalancheView*>(QStringLiteral("avalancheView"));
    if (!QTest::qWaitFor([&] { return !avalanche->Measuring(); }, 60000)) {
        std::cerr << "jiami-lab-screenshots: the measurement did not finish\n";
        return 1;
    }
    ok = Save(window, out.filePath(QStringLiteral("lab-avalanche-aggregate.png"))) && ok;

    views->setCurrentIndex(4);
    ok = Save(window, out.filePath(QStringLiteral("lab-patterns.png"))) && ok;

    // Two blocks one bit apart: bit 10 of A's input flipped in B.
    views->setCurrentIndex(window.ViewNamed(QStringLiteral("compare")));
    auto* compareA = window.findChild<jiami::BitGridWidget*>(QStringLiteral("compareA0"));
    Click(compareA, compareA->CellRect(10).center());
    ok = Save(window, out.filePath(QStringLiteral("lab-compare.png"))) && ok;

    views->setCurrentIndex(window.ViewNamed(QStringLiteral("mirror")));
    ok = Save(window, out.filePath(QStringLiteral("lab-mirror.png"))) && ok;

    // The attack: a search of the demonstration range to its end, the tables read off chosen
    // text, then the weaknesses.
    views->setCurrentIndex(window.ViewNamed(QStringLiteral("attack")));
    auto* attack = window.findChild<jiami::AttackView*>(QStringLiteral("attackView"));
    auto* search = window.findChild<QPushButton*>(QStringLiteral("startSearch"));
    Click(search, search->rect().center());
    if (!QTest::qWaitFor([&] { return !attack->Searching(); }, 300000)) {
        std::cerr << "jiami-lab-screenshots: the key search did not finish\n";
        return 1;
    }
    ok = Save(window, out.filePath(QStringLiteral("lab-attack.png"))) && ok;
    // What is known: a chosen plaintext, the tables read off it.
    auto* known = window.findChild<QComboBox*>(QStringLiteral("attackKnown"));
    known->setCurrentIndex(2);
    auto* readTables = window.findChild<QPushButton*>(QStringLiteral("readTables"));
    Click(readTables, readTables->rect().center());
    ok = Save(window, out.filePath(QStringLiteral("lab-attack-chosen.png"))) && ok;
    known->setCurrentIndex(0);
    window.findChild<QTabWidget*>(QStringLiteral("attackTabs"))->setCurrentIndex(1);
    auto* tryOnes = window.findChild<QPushButton*>(QStringLiteral("tryAllOnes"));
    Click(tryOnes, tryOnes->rect().center());
    auto* sac = window.findChild<QPushButton*>(QStringLiteral("measureSac"));
    Click(sac, sac->rect().center());
    auto* weaknesses = window.findChild<jiami::WeaknessPage*>(QStringLiteral("weaknessPage"));
    if (!QTest::qWaitFor([&] { return !weaknesses->MeasuringSac(); }, 60000)) {
        std::cerr << "jiami-lab-screenshots: the SAC measurement did not finish\n";
        return 1;
    }
    ok = Save(window, out.filePath(QStringLiteral("lab-attack-weaknesses.png"))) && ok;

    // The S-box's difference table as a heat map, beside random permutations'.
    views->setCurrentIndex(window.ViewNamed(QStringLiteral("tables")));
    ok = Save(window, out.filePath(QStringLiteral("lab-tables.png"))) && ok;

    // The tour at its fifth step: the block that never changes.
    auto* tour = window.findChild<QPushButton*>(QStringLiteral("tourButton"));
    Click(tour, tour->rect().center());
    auto* tourNext = window.findChild<QPushButton*>(QStringLiteral("tourNext"));
    for (int i = 0; i < 4; ++i) {
        Click(tourNext, tourNext->rect().center());
    }
    ok = Save(window, out.filePath(QStringLiteral("lab-tour.png"))) && ok;
    return ok ? 0 : 1;
}
