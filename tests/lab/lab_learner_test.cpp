// SPDX-License-Identifier: MIT
// The lab as a learner drives it: long indexes typed one digit at a time, under keys whose
// schedules give the index's round count many values, in both directions, at the window sizes a
// class meets. The window must survive every keystroke.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <vector>

#include "analysis/block_bits.h"
#include "lab/bit_grid_widget.h"
#include "lab/block_index_box.h"
#include "lab/byte_picture.h"
#include "lab/lab_palette.h"
#include "lab/lab_widgets.h"
#include "lab/state_grid.h"
#include "lab/tour.h"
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

// The sizes a class meets: the lab's own first size, a 1280x800 laptop, a 1280x1024 screen. At
// 2x (QT_SCALE_FACTOR=2, a second run of this test) the screen is half as large in the window's
// pixels: the window opens at the size it chooses, and what does not fit must scroll.
bool AtTwiceTheScale() {
    return qEnvironmentVariableIntValue("QT_SCALE_FACTOR") >= 2;
}

std::vector<QSize> WindowSizes() {
    if (AtTwiceTheScale()) {
        return {QSize()};  // as the window opens
    }
    return {QSize(1240, 760), QSize(1280, 800), QSize(1280, 1024)};
}

QString SizeName(QSize size) {
    return size.isValid() ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height())
                          : QStringLiteral("2x");
}

void Settle(LabWindow& window, QSize size) {
    if (size.isValid()) {
        window.resize(size);
    }
    // Layouts run from posted events, some of them in more than one round.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
}

QString Describe(const QWidget* widget) {
    return QStringLiteral("%1 \"%2\" %3,%4 %5x%6")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName())
        .arg(widget->x())
        .arg(widget->y())
        .arg(widget->width())
        .arg(widget->height());
}

// What a learner would find cut off in `root`: a widget a layout placed outside its parent, on
// top of another, or smaller than it can be drawn in (a label shorter than its lines). Scrolled
// content is left out: it is reachable by scrolling.
QStringList CutOff(const QWidget* root) {
    QStringList problems;
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (const QWidget* parent : widgets + QList<QWidget*>{const_cast<QWidget*>(root)}) {
        if (!parent->isVisible() || parent->layout() == nullptr) {
            continue;
        }
        QList<const QWidget*> placed;
        QList<QSize> least;  // what the layout itself holds to be the least size
        for (int i = 0; i < parent->layout()->count(); ++i) {
            // Nested layouts hold widgets of the same parent.
            std::vector<QLayoutItem*> items{parent->layout()->itemAt(i)};
            while (!items.empty()) {
                QLayoutItem* item = items.back();
                items.pop_back();
                if (item->widget() != nullptr && item->widget()->isVisible()) {
                    placed << item->widget();
                    least << item->minimumSize();
                } else if (QLayout* inner = item->layout()) {
                    for (int j = 0; j < inner->count(); ++j) {
                        items.push_back(inner->itemAt(j));
                    }
                }
            }
        }
        for (qsizetype c = 0; c < placed.size(); ++c) {
            const QWidget* child = placed[c];
            if (!parent->rect().contains(child->geometry())) {
                problems << QStringLiteral("outside %1: %2").arg(Describe(parent), Describe(child));
            }
            if (child->width() < least[c].width() || child->height() < least[c].height()) {
                problems << QStringLiteral("squeezed below %1x%2: %3")
                                .arg(least[c].width())
                                .arg(least[c].height())
                                .arg(Describe(child));
            }
            if (const auto* label = qobject_cast<const QLabel*>(child);
                label != nullptr && !label->text().isEmpty()) {
                const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                                     : label->sizeHint().height();
                if (label->height() < needed) {
                    problems << QStringLiteral("lines cut (needs %1): %2")
                                    .arg(needed)
                                    .arg(Describe(label));
                }
            }
            for (const QWidget* other : placed) {
                if (other < child && other->geometry().intersects(child->geometry())) {
                    problems << QStringLiteral("overlap: %1 and %2")
                                    .arg(Describe(child), Describe(other));
                }
            }
        }
    }
    return problems;
}

// The page of the view on show, and the scroll area around it.
QScrollArea* ViewArea(const Lab& lab) {
    auto* views = lab.Find<QTabWidget>(QStringLiteral("views"));
    return qobject_cast<QScrollArea*>(views->currentWidget());
}

// The Patterns view's two pictures of the example: whole in their areas, with no scroll bar of
// their own, and (where the window is large enough) at least twice the example's size.
void PicturesReadable(const Lab& lab, bool atTwice) {
    for (const char* name : {"plainPicture", "cipherPicture"}) {
        auto* picture = lab.Find<BytePictureWidget>(QString::fromLatin1(name));
        QCOMPARE(picture->Picture().height(), ExamplePictureHeight);
        auto* area = qobject_cast<QScrollArea*>(picture->parentWidget()->parentWidget());
        QVERIFY(area != nullptr);
        QVERIFY2(area->verticalScrollBar()->maximum() == 0 &&
                     area->horizontalScrollBar()->maximum() == 0,
                 qPrintable(QStringLiteral("%1 scrolls in its own area").arg(Describe(area))));
        if (atTwice) {
            QVERIFY2(picture->PictureRect().height() >= 2 * ExamplePictureHeight,
                     qPrintable(QStringLiteral("%1: the example drawn %2 px high")
                                    .arg(Describe(picture))
                                    .arg(picture->PictureRect().height())));
        }
    }
}

}  // namespace

class LabLearnerTest : public QObject {
    Q_OBJECT

  private slots:
    void typingALongIndexKeepsTheWindow_data();
    void typingALongIndexKeepsTheWindow();
    void everyViewShowsWhole_data();
    void everyViewShowsWhole();
    void roundsStripShowsEveryState_data();
    void roundsStripShowsEveryState();
    void everyTourStepReadsWhole_data();
    void everyTourStepReadsWhole();
    void litBitsStayReadable_data();
    void litBitsStayReadable();
    void tourStepsStartAfresh();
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

// Every view, on the first block and on a block of 10 rounds, with the tour open or closed: no
// part of it cut off, and where the window is large enough for the view (every size but 2x) it
// shows without scrolling.
void LabLearnerTest::everyViewShowsWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("tour");
    for (QSize size : WindowSizes()) {
        // A view, or a view with one of its pages ("tables/1": the tables view's second page;
        // "attack/known 2": the attack view with the third level of what is known).
        for (const char* view :
             {"rounds", "network", "permutation", "avalanche", "patterns", "compare", "mirror",
              "attack", "attack/known 2", "attack/known 3", "tables/0", "tables/1", "tables/2"}) {
            for (bool tour : {false, true}) {
                QTest::newRow(QStringLiteral("%1, %2%3")
                                  .arg(SizeName(size), QLatin1String(view),
                                       tour ? QStringLiteral(", tour open") : QString())
                                  .toUtf8())
                    << size << QString::fromLatin1(view) << tour;
            }
        }
    }
}

void LabLearnerTest::everyViewShowsWhole() {
    QFETCH(QSize, size);
    QFETCH(QString, view);
    QFETCH(bool, tour);
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    if (tour) {
        window.ToggleTour();
    }
    const QStringList parts = view.split(u'/');
    lab.ShowView(parts[0]);
    if (parts.size() > 1 && parts[1].startsWith(QStringLiteral("known "))) {
        lab.Find<QComboBox>(QStringLiteral("attackKnown"))
            ->setCurrentIndex(parts[1].mid(6).toInt());
    } else if (parts.size() > 1) {
        lab.Find<QTabWidget>(QStringLiteral("breakingPages"))->setCurrentIndex(parts[1].toInt());
    }
    for (int index : {0, 5}) {  // 4 and 10 rounds under the built-in key
        lab.Find<BlockIndexBox>(QStringLiteral("blockIndex"))
            ->SetValue(static_cast<std::uint64_t>(index));
        Settle(window, size);
        QScrollArea* area = ViewArea(lab);
        const QStringList problems = CutOff(area->widget());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // Compare stacks three strips of up to 20 grids over its chart: in a window under
        // 1280x1024 it scrolls, its grids whole.
        // The window itself needs no scrolling either: with the tour open, a left column
        // taller than the window would push the views' lower part (the attack's keys) below it.
        if (auto* central = qobject_cast<QScrollArea*>(window.centralWidget());
            central != nullptr && size.isValid()) {
            QCOMPARE(central->verticalScrollBar()->maximum(), 0);
        }
        if (size.isValid() && (view != "compare" || size.height() >= 1024)) {
            QCOMPARE(area->verticalScrollBar()->maximum(), 0);
            QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        }
        if (view == "patterns") {
            PicturesReadable(lab, size.isValid());
        }
    }
    QVERIFY(lab.errors.isEmpty());
}

// Each round count from 1 to 10 (2 to 20 states) shows every state of the strip whole, within
// what the window shows.
void LabLearnerTest::roundsStripShowsEveryState_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rounds");
    for (QSize size : WindowSizes()) {
        for (int rounds = 1; rounds <= 10; ++rounds) {
            QTest::newRow(QStringLiteral("%1, %2 rounds").arg(SizeName(size)).arg(rounds).toUtf8())
                << size << rounds;
        }
    }
}

void LabLearnerTest::roundsStripShowsEveryState() {
    QFETCH(QSize, size);
    QFETCH(int, rounds);
    // Every digit of the schedule gives every block the same round count.
    const QByteArray schedule = QByteArray(7, static_cast<char>('0' + rounds - 1));
    Lab lab(Key(2654435769u, schedule.constData()));
    LabWindow& window = lab.Open();
    Settle(window, size);
    QCOMPARE(window.Session().States(), 2 * rounds);
    auto* strip = lab.Find<GridStrip>(QString());
    QCOMPARE(strip->Count(), 2 * rounds);
    QScrollArea* area = ViewArea(lab);
    const QRect shown = size.isValid() ? area->viewport()->rect() : area->widget()->rect();
    for (int s = 0; s < strip->Count(); ++s) {
        const QWidget* grid = strip->Grid(s);
        const QRect at(grid->mapTo(size.isValid() ? area->viewport() : area->widget(), QPoint()),
                       grid->size());
        QVERIFY2(shown.contains(at), qPrintable(QStringLiteral("state %1 at %2,%3 %4x%5")
                                                    .arg(s)
                                                    .arg(at.x())
                                                    .arg(at.y())
                                                    .arg(at.width())
                                                    .arg(at.height())));
        QVERIFY(strip->rect().contains(grid->geometry()));
    }
}

// Every step of the built-in tour can be read whole: its title, explanation and question are
// each given all their lines, in a panel that scrolls where the column is too short, and the
// buttons stay within the window.
void LabLearnerTest::everyTourStepReadsWhole_data() {
    QTest::addColumn<QSize>("size");
    for (QSize size : WindowSizes()) {
        QTest::newRow(SizeName(size).toUtf8()) << size;
    }
}

void LabLearnerTest::everyTourStepReadsWhole() {
    QFETCH(QSize, size);
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    window.ToggleTour();
    auto* next = lab.Find<QPushButton>(QStringLiteral("tourNext"));
    const int steps = static_cast<int>(DefaultTour().steps.size());
    for (int step = 0; step < steps; ++step) {
        Settle(window, size);
        const QString row = QStringLiteral("step %1").arg(step + 1);
        const QStringList problems = CutOff(lab.Find<QWidget>(QStringLiteral("tourPanel")));
        QVERIFY2(problems.isEmpty(), qPrintable(row + u'\n' + problems.join(u'\n')));
        auto* text = lab.Find<QScrollArea>(QStringLiteral("tourText"));
        QCOMPARE(text->verticalScrollBar()->value(), 0);  // read from its beginning
        for (const char* name : {"tourStepTitle", "tourExplanation", "tourQuestion"}) {
            const auto* label = lab.Find<QLabel>(QLatin1String(name));
            QVERIFY2(text->widget()->rect().contains(label->geometry()), qPrintable(row));
        }
        if (size.isValid()) {  // at 2x the left column scrolls
            for (auto* button : {next, lab.Find<QPushButton>(QStringLiteral("tourOpen"))}) {
                const QRect at(button->mapTo(&window, QPoint()), button->size());
                QVERIFY2(window.rect().contains(at), qPrintable(row));
            }
        }
        if (step + 1 < steps) {
            QTest::mouseClick(next, Qt::LeftButton);
        }
    }
}

// A lit bit (one the chosen bit depends on, or one that differs) keeps its own shade at the
// middle of its cell, under the mark, at every cell size a strip or the large grid draws.
void LabLearnerTest::litBitsStayReadable_data() {
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("side");  // the widget's width and height
    QTest::addColumn<bool>("difference");
    const struct {
        const char* name;
        bool compact;
        int side;
    } sizes[] = {{"strip, cells of 5", true, 5 * 8 + 4},
                 {"strip, cells of 9", true, 9 * 8 + 4},
                 {"strip, cells of 12", true, 12 * 8 + 4},
                 {"large grid", false, 420}};
    for (const auto& size : sizes) {
        for (bool difference : {false, true}) {
            QTest::newRow(QStringLiteral("%1, %2")
                              .arg(QLatin1String(size.name),
                                   difference ? QStringLiteral("differing") : QStringLiteral("lit"))
                              .toUtf8())
                << size.compact << size.side << difference;
        }
    }
}

void LabLearnerTest::litBitsStayReadable() {
    QFETCH(bool, compact);
    QFETCH(int, side);
    QFETCH(bool, difference);
    StateGrid grid;
    grid.block = *ParseBlockHex("0100000000000000");  // bit 0 is 1, bit 1 is 0
    grid.lit = 0b11;
    grid.showDifference = difference;
    BitGridWidget widget(compact);
    // A strip's grid is its cells and a line of title; the large grid a square.
    widget.setFixedSize(side, compact ? side + widget.fontMetrics().height() + 2 : side);
    widget.SetGrid(grid);
    QImage image(widget.size(), QImage::Format_RGB32);
    widget.render(&image);
    const LabPalette colours = LabPalette::Of(widget.palette());
    const QColor mark = difference ? colours.difference : colours.dependency;
    for (int bit : {0, 1, 2}) {
        const QRect cell = widget.CellRect(bit);
        const QColor shade = bit == 0 ? colours.set : colours.clear;
        const QString row = QStringLiteral("bit %1, cell %2").arg(bit).arg(cell.width());
        QCOMPARE(image.pixel(cell.center()), shade.rgb());
        const QPoint edge(cell.left() + 1, cell.center().y());  // inside the cell's line
        QVERIFY2(image.pixel(edge) == (bit < 2 ? mark : shade).rgb(), qPrintable(row));
    }
}

// A tour step sets what its question depends on and nothing from before stays: the chosen bit,
// the avalanche's Many blocks page, compare's own B, a view scrolled down. Its text gives the
// round counts of the key in use (here every block gets 4 rounds).
void LabLearnerTest::tourStepsStartAfresh() {
    Lab lab(Key(7, "3333333"));
    LabWindow& window = lab.Open();
    Settle(window, QSize(1280, 800));
    // What a learner did before opening the tour.
    lab.ShowView(QStringLiteral("avalanche"));
    lab.Find<QTabWidget>(QStringLiteral("avalancheTabs"))->setCurrentIndex(1);
    lab.ShowView(QStringLiteral("compare"));
    auto* blockB = lab.Find<QLineEdit>(QStringLiteral("compareBlock"));
    blockB->setText(QStringLiteral("0011223344556677"));
    window.findChild<BitGridWidget*>(QStringLiteral("stripGrid3"))->BitClicked(9);
    QCOMPARE(window.Session().SelectedState(), 3);

    window.ToggleTour();
    auto* next = lab.Find<QPushButton>(QStringLiteral("tourNext"));
    auto* explanation = lab.Find<QLabel>(QStringLiteral("tourExplanation"));
    for (int step = 1; step <= 7; ++step) {
        Settle(window, QSize());
        const QString row = QStringLiteral("step %1").arg(step);
        QVERIFY2(window.Session().SelectedState() == -1, qPrintable(row));
        QVERIFY2(!explanation->text().contains(u'{'), qPrintable(explanation->text()));
        QCOMPARE(ViewArea(lab)->verticalScrollBar()->value(), 0);
        if (step == 5) {
            QVERIFY2(explanation->text().contains(QStringLiteral("block 5 gets 4 rounds")),
                     qPrintable(explanation->text()));
        } else if (step == 6) {
            QCOMPARE(lab.Find<QTabWidget>(QStringLiteral("avalancheTabs"))->currentIndex(), 0);
            QVERIFY2(explanation->text().contains(QStringLiteral("get 4, 4 and 4 rounds")),
                     qPrintable(explanation->text()));
        } else if (step == 7) {
            QVERIFY(blockB->text().isEmpty());
        }
        // Scrolled down and a bit chosen, as a learner answering the step would.
        ViewArea(lab)->verticalScrollBar()->setValue(ViewArea(lab)->verticalScrollBar()->maximum());
        window.findChild<BitGridWidget*>(QStringLiteral("stripGrid1"))->BitClicked(2);
        QTest::mouseClick(next, Qt::LeftButton);
    }
}

QTEST_MAIN(LabLearnerTest)
#include "lab_learner_test.moc"
