// SPDX-License-Identifier: MIT
// The lab's pieces without its window: the session and what follows from it, the background
// runner (the latest request wins, cancel, errors, threads joined), each view over a session of
// its own (drawn from the session, and only when shown), the grids' keyboard, the picture
// layout, and the drawn widgets under a dark palette.
#include <sched.h>
#include <sys/mount.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "analysis/bit_influence.h"
#include "analysis/block_bits.h"
#include "analysis/differential_walk.h"
#include "analysis/network_view.h"
#include "cipher/cipher.h"
#include "lab/avalanche_view.h"
#include "lab/background_runner.h"
#include "lab/bit_grid_widget.h"
#include "lab/block_index_box.h"
#include "lab/byte_picture.h"
#include "lab/chart_widget.h"
#include "lab/heat_map_widget.h"
#include "lab/lab_palette.h"
#include "lab/lab_session.h"
#include "lab/lab_widgets.h"
#include "lab/network_view.h"
#include "lab/network_widget.h"
#include "lab/patterns_view.h"
#include "lab/permutation_view.h"
#include "lab/picture_file.h"
#include "lab/rounds_view.h"
#include "lab/wire_widget.h"
#include "support/child_process.h"
#include "support/test_files.h"

using namespace jiami;

// Each test builds one piece of the lab by itself, usually a view over a fresh LabSession with the
// built-in key, drives it through session calls, clicks or keys, and compares it with the analysis
// functions called directly. The session is the shared state: views read block, index, direction,
// step and chosen bit from it and write user choices back to it. The runner tests use atomics and
// the event loop instead, since a job's result arrives later. Views are shown before their
// contents are read, because a hidden one does not redraw. The last test works in a child process
// so that its mount stays apart from the rest.
Q_DECLARE_METATYPE(jiami::TraceDirection)

namespace {

// A session over the built-in key, in the drive folder "." (no view here reads a file).
std::unique_ptr<LabSession> NewSession() {
    // Each call makes a new session, so a step, bit or key chosen in one test cannot reach
    // another.
    return std::make_unique<LabSession>(LabKey(CipherKey{}, {}), ".");
}

// Built at the first call and held by a static pointer, so the reference stays valid to the end of
// the program and the tables are made only once.
const KeyTables& BuiltInTables() {
    static const std::shared_ptr<const KeyTables> tables = BuildKeyTables(CipherKey{});
    return *tables;
}

// Throws when the child is missing, so a renamed widget is reported by name rather than met as a
// null pointer. With QString() for the name, Qt matches on the type alone; that is how the tests
// find the one GridStrip.
template <typename T>
T* Find(const QWidget& parent, const QString& name) {
    T* child = parent.findChild<T*>(name);
    if (child == nullptr) {
        throw std::runtime_error("no child " + name.toStdString());
    }
    return child;
}

// A fixed size makes the layout checks repeatable. The wait matters because drawing and focus
// depend on the window really being on screen; failing to get there ends the test with an
// exception.
void Show(QWidget& widget) {
    widget.resize(1000, 700);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) {
        throw std::runtime_error("the view was not exposed");
    }
}

// The palette of a desktop set to dark, as Fusion draws it.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(53, 53, 53);
    // The base is darker than the window, so text fields and charts are the darkest areas, as in a
    // usual dark theme.
    const QColor base(42, 42, 42);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

}  // namespace

class LabViewsTest : public QObject {
    Q_OBJECT

  private slots:
    void sessionFollowsItsInput_data();
    void sessionFollowsItsInput();
    void runnerDeliversOnlyTheLatestJob();
    void runnerCancelsReportsAndJoins();
    void viewsDrawOnlyWhenShown();
    void roundsViewWalksTheSession();
    void roundsViewMarksTheDifferentialTrail();
    void networkViewShowsTheStepsColumn_data();
    void networkViewShowsTheStepsColumn();
    void permutationViewFollowsTheChosenBit();
    void avalancheViewFollowsTheBlock();
    void patternsViewFollowsTheKey();
    void gridTakesTheKeyboard_data();
    void gridTakesTheKeyboard();
    void blockIndexTakesAnyIndex_data();
    void blockIndexTakesAnyIndex();
    void pictureLayoutReadsPictureFiles_data();
    void pictureLayoutReadsPictureFiles();
    void heatMapNamesTheCellUnderThePointer();
    void darkPaletteKeepsEveryWidgetReadable();
    void bitsKeepTheirShadesUnderEitherPalette_data();
    void bitsKeepTheirShadesUnderEitherPalette();
    void pictureOnASmallFullDiskLeavesTheOldFile();
};

// ---------------------------------------------------------------- the session

void LabViewsTest::sessionFollowsItsInput_data() {
    // The test begins at index 5, chooses a bit in the given state, and only then moves to the
    // index and direction of the row.
    QTest::addColumn<int>("index");
    QTest::addColumn<jiami::TraceDirection>("direction");
    QTest::addColumn<int>("state");  // chosen before the index changes
    QTest::addColumn<bool>("keepsSelection");
    // Block 5 has 10 rounds (20 states), block 3 one (2 states) under the built-in schedule.
    QTest::newRow("10 rounds to 1 drops a later state's bit")
        << 3 << TraceDirection::Encrypt << 7 << false;
    QTest::newRow("10 rounds to 1 keeps the input's bit")
        << 3 << TraceDirection::Encrypt << 0 << true;
    QTest::newRow("10 rounds decrypting keeps it") << 5 << TraceDirection::Decrypt << 7 << true;
    // Three rounds make 6 states, numbered 0 to 5: the input, then a substitution and a
    // permutation per round, with no permutation in the last. State 7 is therefore gone.
    QTest::newRow("3 rounds drops state 7") << 6 << TraceDirection::Encrypt << 7 << false;
}

void LabViewsTest::sessionFollowsItsInput() {
    QFETCH(int, index);
    QFETCH(jiami::TraceDirection, direction);
    QFETCH(int, state);
    QFETCH(bool, keepsSelection);
    auto session = NewSession();
    // Made before the first change, so it counts both the block's signal and the index's.
    QSignalSpy traces(session.get(), &LabSession::TraceChanged);
    const Block block = *ParseBlockHex("0123456789abcdef");
    session->SetBlock(block);
    session->SetIndex(5);
    QCOMPARE(traces.size(), 2);
    QCOMPARE(session->States(), 20);
    session->SelectBit(state, 9);
    // One past the end, as 20 states are numbered 0 to 19. The session has to keep the step in
    // range itself, which the check of Step() below confirms after the trace has become shorter.
    session->SetStep(20);

    session->SetIndex(static_cast<std::uint64_t>(index));
    session->SetDirection(direction);
    const BlockTrace expected =
        TraceBlock(BuiltInTables(), block, static_cast<std::uint64_t>(index), direction);
    QCOMPARE(session->Trace().Result(), expected.Result());
    QCOMPARE(session->States(), static_cast<int>(expected.steps.size()));
    QVERIFY(session->Step() < session->States());
    // A choice lives on if its state still exists in the new trace. Otherwise it is cleared, and
    // -1 says that no state is chosen.
    QCOMPARE(session->SelectedState(), keepsSelection ? state : -1);
    // The grids carry the chosen bit's dependencies, as the analysis has them.
    const std::vector<std::uint64_t> influence =
        keepsSelection ? TraceBitInfluence(BuiltInTables(), static_cast<std::uint64_t>(index),
                                           direction, state, 9)
                       : std::vector<std::uint64_t>(expected.steps.size(), 0);
    // Bit by bit, the lit mask in each grid must be the influence of bit 9 of the chosen state;
    // with no choice left, all masks are 0.
    for (int s = 0; s < session->States(); ++s) {
        QCOMPARE(session->Grids()[static_cast<std::size_t>(s)].lit,
                 influence[static_cast<std::size_t>(s)]);
    }

    // A new key comes before its trace, and counts as another key.
    QSignalSpy keys(session.get(), &LabSession::KeyChanged);
    // Noted before the key changes, so the check is for a step of one rather than for a particular
    // number.
    const int version = session->KeyVersion();
    CipherKey other;
    other.seed = 5;
    session->UseSessionKey(other);
    QCOMPARE(keys.size(), 1);
    QCOMPARE(session->KeyVersion(), version + 1);
    // The block, index and direction stay as they were; only the key under them is new, and the
    // trace must already be worked out again with it.
    QCOMPARE(session->Trace().Result(),
             TraceBlock(*BuildKeyTables(other), block, static_cast<std::uint64_t>(index), direction)
                 .Result());
}

// ---------------------------------------------------------------- the runner

void LabViewsTest::runnerDeliversOnlyTheLatestJob() {
    BackgroundRunner runner;
    QSignalSpy finished(&runner, &BackgroundRunner::Finished);
    // Written by the test's thread and read by the job's, hence atomic.
    std::atomic<bool> release{false};
    QStringList delivered;
    // The first job is still running when the second is asked for: only the second shows.
    runner.Start([&](BackgroundRunner::Control& control) -> BackgroundRunner::Delivery {
        // The job also looks at Cancelled(), so it can end whether it is released or called off by
        // the second Start.
        while (!release && !control.Cancelled()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A job hands back a closure instead of changing the list itself. Whether the text appears
        // thus depends on the runner choosing to run that closure.
        return [&] { delivered << QStringLiteral("first"); };
    });
    runner.Start([&](BackgroundRunner::Control& control) -> BackgroundRunner::Delivery {
        control.Progress(1, 1);
        return [&] { delivered << QStringLiteral("second"); };
    });
    // Set only after the second Start, so the first job was overtaken while still at work.
    release = true;
    QTRY_COMPARE(finished.size(), 1);
    QTest::qWait(50);  // time for the first job's late result, which must be dropped
    QCOMPARE(delivered, QStringList{QStringLiteral("second")});
    // The overtaken job must not announce its end either: one signal for two starts.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!runner.Running());

    // Dropped, a job's result never shows, even when it ends soon after.
    runner.Start([&](BackgroundRunner::Control&) -> BackgroundRunner::Delivery {
        return [&] { delivered << QStringLiteral("dropped"); };
    });
    runner.Drop();
    QTest::qWait(50);
    QCOMPARE(delivered, QStringList{QStringLiteral("second")});
    // Drop leaves the runner idle at once as far as callers can tell, with nothing delivered for
    // the job.
    QVERIFY(!runner.Running());
}

void LabViewsTest::runnerCancelsReportsAndJoins() {
    // Shared and captured by value, so the counter outlives the inner block and can be read after
    // the runner has been destroyed.
    auto ended = std::make_shared<std::atomic<int>>(0);
    {
        // The inner block exists to run the destructor before the last check.
        BackgroundRunner runner;
        QSignalSpy progress(&runner, &BackgroundRunner::Progress);
        QSignalSpy failed(&runner, &BackgroundRunner::Failed);
        QSignalSpy finished(&runner, &BackgroundRunner::Finished);
        // Cancelled, a job still delivers what it has.
        std::uint64_t partial = 0;
        runner.Start([&](BackgroundRunner::Control& control) -> BackgroundRunner::Delivery {
            std::uint64_t done = 0;
            while (!control.Cancelled()) {
                // At 100 microseconds or more a turn, a thousand million turns would take over 27
                // hours, so only Cancel can end this loop within the test.
                control.Progress(++done, 1'000'000'000);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            // done is a local of the job and must be copied into the closure, which runs after the
            // job has returned; partial belongs to the test and is taken by reference.
            return [&partial, done] { partial = done; };
        });
        // Waiting for a first report ensures that the job has counted at least one turn, which is
        // what makes partial > 0 below certain.
        QTRY_VERIFY(!progress.isEmpty());
        runner.Cancel();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(partial > 0);
        // Being cancelled counts as finishing, not as failing.
        QVERIFY(failed.isEmpty());

        // A job that throws says why, and what ran out of memory says so.
        for (const bool memory : {false, true}) {
            // The flag is copied because the job runs on its own thread while this loop variable
            // belongs to one pass.
            runner.Start([memory](BackgroundRunner::Control&) -> BackgroundRunner::Delivery {
                if (memory) {
                    throw std::bad_alloc();
                }
                throw std::runtime_error("the tables are gone");
            });
            // The spy keeps the signals of both passes, so its size must be 1 after the first and
            // 2 after the second.
            QTRY_COMPARE(failed.size(), memory ? 2 : 1);
            // The newest signal's first argument. A bad_alloc gets fixed words, while other
            // exceptions are reported by their own text.
            QCOMPARE(failed.back().front().toString(), memory
                                                           ? QStringLiteral("Out of memory")
                                                           : QStringLiteral("the tables are gone"));
        }

        // Jobs still running when the runner goes are cancelled and waited for.
        for (int i = 0; i < 3; ++i) {
            // Each Start overtakes the job before it, so when the block ends the runner may have
            // to wait for threads whose results it no longer wants.
            runner.Start([ended](BackgroundRunner::Control& control) -> BackgroundRunner::Delivery {
                while (!control.Cancelled()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                ++*ended;
                // An empty delivery is allowed: the job has nothing to show.
                return {};
            });
        }
    }
    // Three only if the destructor waited for the overtaken jobs as well as the latest. A thread
    // left running might not have counted yet.
    QCOMPARE(ended->load(), 3);
}

// ---------------------------------------------------------------- the views

// A hidden view keeps what it drew; shown, it draws the session as it is now.
void LabViewsTest::viewsDrawOnlyWhenShown() {
    auto session = NewSession();
    RoundsView view(*session);
    Show(view);
    // The large grid of the current step, and in the strip two states for each of the 4 rounds.
    QCOMPARE(view.findChildren<BitGridWidget*>().size(), 1 + 8);  // block 0: 4 rounds
    view.hide();
    session->SetIndex(5);  // 10 rounds
    // The session already has 20 states here, yet the hidden strip still holds the 8 of block 0.
    QCOMPARE(Find<GridStrip>(view, QString())->Count(), 8);
    view.show();
    QCOMPARE(Find<GridStrip>(view, QString())->Count(), 20);
    // Strip grids are numbered from 0, so 19 is the last state, which must be the trace's result
    // and not something left from the earlier drawing.
    QCOMPARE(Find<BitGridWidget>(view, QStringLiteral("stripGrid19"))->Grid().block,
             session->Trace().Result());
}

void LabViewsTest::roundsViewWalksTheSession() {
    auto session = NewSession();
    RoundsView view(*session);
    Show(view);
    session->SetIndex(5);
    auto* next = Find<QPushButton>(view, QStringLiteral("next"));
    auto* large = Find<BitGridWidget>(view, QStringLiteral("stepGrid"));
    for (int s = 1; s < session->States(); ++s) {
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(session->Step(), s);
        QVERIFY(large->Grid().block == session->Trace().steps[static_cast<std::size_t>(s)].block);
    }
    QVERIFY(!next->isEnabled());
    // All 20 states of 10 rounds show whole in the strip, without scrolling, once the layout
    // has given the strip the height its width asks for.
    auto* strip = Find<GridStrip>(view, QString());
    QTRY_VERIFY(strip->height() == strip->heightForWidth(strip->width()));
    for (int s = 0; s < strip->Count(); ++s) {
        const QRect grid = strip->Grid(s)->geometry();
        QVERIFY2(strip->rect().contains(grid), qPrintable(QStringLiteral("state %1").arg(s)));
    }
    QVERIFY(strip->mapTo(&view, strip->rect().bottomRight()).x() <= view.width());
    // A click on the strip chooses the step and the bit.
    QTest::mouseClick(strip->Grid(3), Qt::LeftButton, {}, strip->Grid(3)->CellRect(27).center());
    QCOMPARE(session->Step(), 3);
    QCOMPARE(session->SelectedState(), 3);
    QCOMPARE(session->SelectedBit(), 27);
    QCOMPARE(large->Grid().chosen, std::uint64_t{1} << 27);
}

// With 差分 difference on, each state of the strip lights exactly the trail's difference there, as
// the walk model follows it; off, the strip shows the session's grids again.
void LabViewsTest::roundsViewMarksTheDifferentialTrail() {
    auto session = NewSession();
    RoundsView view(*session);
    Show(view);
    session->SetIndex(5);  // 10 rounds
    session->SelectBit(3, 27);
    auto* toggle = Find<QCheckBox>(view, QStringLiteral("showWalk"));
    auto* typed = Find<QLineEdit>(view, QStringLiteral("walkDifference"));
    auto* summary = Find<QLabel>(view, QStringLiteral("walkSummary"));
    auto* strip = Find<GridStrip>(view, QString());
    const KeyTables& key = session->Key().Tables();
    const auto expect = [&](std::uint64_t difference) {
        const DifferentialWalk walk = WalkDifference(key, difference, 10, 0);
        QCOMPARE(strip->Count(), 20);
        for (int s = 0; s < strip->Count(); ++s) {
            const std::uint64_t want =
                s == 0       ? walk.inputDifference
                : s % 2 == 1 ? walk.rounds[static_cast<std::size_t>(s / 2)].outputDifference
                             : walk.rounds[static_cast<std::size_t>(s / 2)].inputDifference;
            QVERIFY2(strip->Grid(s)->Grid().lit == want,
                     qPrintable(QStringLiteral("state %1").arg(s)));
            QVERIFY(strip->Grid(s)->Grid().showDifference);
        }
        QVERIFY(summary->isVisible());
        QVERIFY(summary->text().contains(QString::fromStdString(BlockHex(WordBlock(difference)))));
    };

    toggle->setChecked(true);
    expect(LikeliestColumnDifference(DifferenceTable(KeyByteSubstitution(key))));
    // A typed difference of two columns; then text that is no difference falls back, saying so.
    const std::uint64_t two = 0x0000000000000300;
    typed->setText(QString::fromStdString(BlockHex(WordBlock(two))));
    emit typed->editingFinished();
    expect(two);
    typed->setText(QStringLiteral("xyz"));
    emit typed->editingFinished();
    expect(LikeliestColumnDifference(DifferenceTable(KeyByteSubstitution(key))));
    QVERIFY(summary->text().contains(QStringLiteral("16 hex digits")));

    // Decrypting, the trail does not apply: nothing is marked.
    session->SetDirection(TraceDirection::Decrypt);
    for (int s = 0; s < strip->Count(); ++s) {
        QCOMPARE(strip->Grid(s)->Grid().lit, session->Grids()[static_cast<std::size_t>(s)].lit);
    }
    session->SetDirection(TraceDirection::Encrypt);

    toggle->setChecked(false);
    QVERIFY(!summary->isVisible());
    for (int s = 0; s < strip->Count(); ++s) {
        const StateGrid& shown = strip->Grid(s)->Grid();
        const StateGrid& own = session->Grids()[static_cast<std::size_t>(s)];
        QCOMPARE(shown.lit, own.lit);
        QCOMPARE(shown.showDifference, own.showDifference);
        QCOMPARE(shown.chosen, own.chosen);
    }
}

void LabViewsTest::networkViewShowsTheStepsColumn_data() {
    QTest::addColumn<jiami::TraceDirection>("direction");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("substitution");  // the state it follows to
    QTest::newRow("the input: the first substitution") << TraceDirection::Encrypt << 0 << 1;
    // States with odd numbers are substitutions and the even ones after 0 are permutations. Step 4
    // is a permutation, so the view moves on to state 5.
    QTest::newRow("a permutation: the next one") << TraceDirection::Encrypt << 4 << 5;
    QTest::newRow("decrypting, a substitution itself") << TraceDirection::Decrypt << 7 << 7;
}

void LabViewsTest::networkViewShowsTheStepsColumn() {
    QFETCH(jiami::TraceDirection, direction);
    QFETCH(int, step);
    QFETCH(int, substitution);
    auto session = NewSession();
    session->SetIndex(5);
    session->SetDirection(direction);
    NetworkView view(*session);
    Show(view);
    session->SetStep(step);
    Find<QSpinBox>(view, QStringLiteral("column"))->setValue(6);
    // The value entering the substitution in column 6, from the state the row expects; choosing
    // the wrong state would normally bring up another column value.
    const int column = session->Trace().steps[static_cast<std::size_t>(substitution)].columns[6].in;
    const ColumnNetwork expected = ReadColumnNetwork(BuiltInTables(), column, direction);
    const ColumnNetwork& shown = Find<NetworkWidget>(view, QStringLiteral("network"))->Network();
    QCOMPARE(shown.in, column);
    QCOMPARE(shown.firedUnit, expected.firedUnit);
    QCOMPARE(shown.out, expected.out);
    QVERIFY(shown.matchSums == expected.matchSums);
    // The combo box keeps the state's number as the data of each entry, so this does not depend on
    // the entry's position in the list.
    QCOMPARE(Find<QComboBox>(view, QStringLiteral("substitution"))->currentData().toInt(),
             substitution);
    // The fired unit by its number in hex, as the grid numbers it.
    const QString info = Find<QLabel>(view, QStringLiteral("networkInfo"))->text();
    // Two hex digits padded with 0, so unit 10 reads "unit 0a ". The space after it ends the
    // number.
    QVERIFY2(info.contains(QStringLiteral("unit %1 ").arg(expected.firedUnit, 2, 16, QChar(u'0'))),
             qPrintable(info));
    QCOMPARE(info.contains(QStringLiteral("inverse")), direction == TraceDirection::Decrypt);
}

void LabViewsTest::permutationViewFollowsTheChosenBit() {
    auto session = NewSession();
    PermutationView view(*session);
    Show(view);
    // State 2 is the first permutation, which is the layer the wires then show.
    session->SelectBit(2, 41);
    auto* wires = Find<WireWidget>(view, QStringLiteral("wires"));
    QCOMPARE(Find<QSpinBox>(view, QStringLiteral("wireBit"))->value(), 41);
    QCOMPARE(wires->ChosenBit(), 41);
    // The chosen bit's wire ends where the permutation puts it; its values are the states'.
    const CipherTables& t = BuiltInTables().Tables();
    // The table answers the opposite question, which source bit lands at place j, so the target of
    // bit 41 is found by looking for the j that holds 41.
    int to = -1;
    for (int j = 0; j < 64; ++j) {
        if (t.BitPermutation[j] == 41) {
            to = j;
        }
    }
    const QString text = wires->accessibleDescription();
    // If no j had been found, the text would not match and the test would end here; the shift
    // below therefore never sees -1.
    QVERIFY2(text.startsWith(QStringLiteral("位 bit 41 → 位 bit %1").arg(to)), qPrintable(text));
    const std::uint64_t before = BlockWord(session->Trace().steps[1].block);
    const std::uint64_t after = BlockWord(session->Trace().steps[2].block);
    // State 1 is what enters the permutation and state 2 what leaves it, so the bit must have the
    // same value at both ends of its wire.
    QCOMPARE((after >> to) & 1, (before >> 41) & 1);
}

void LabViewsTest::avalancheViewFollowsTheBlock() {
    auto session = NewSession();
    AvalancheView view(*session);
    Show(view);
    // Nothing is worked out until a bit to flip has been chosen.
    QVERIFY(view.Avalanche() == nullptr);
    auto* chart = Find<ChartWidget>(view, QStringLiteral("differenceChart"));
    QVERIFY(chart->Model().series.empty());
    QVERIFY(!chart->Model().note.isEmpty());  // says what to do rather than an empty chart
    auto* flip = Find<BitGridWidget>(view, QStringLiteral("flipGrid"));
    QTest::mouseClick(flip, Qt::LeftButton, {}, flip->CellRect(12).center());
    QVERIFY(view.Avalanche() != nullptr);
    const Block block = *ParseBlockHex("fedcba9876543210");
    session->SetBlock(block);
    session->SetIndex(5);
    // The 12 is the bit clicked before the block and index changed, so the view must have kept the
    // choice and redone the work for both changes.
    const BlockAvalanche expected =
        TraceAvalanche(BuiltInTables(), block, 5, 12, TraceDirection::Encrypt);
    QVERIFY(view.Avalanche()->difference == expected.difference);
    // One point for each state of the trace, the input included.
    QCOMPARE(chart->Model().series.front().points.size(), expected.difference.size());
    // The block now runs 10 rounds while this box reads 4, so it does not show the round count of
    // the block chosen.
    QCOMPARE(Find<QSpinBox>(view, QStringLiteral("sacRounds"))->value(), 4);
}

// The patterns view encrypts with the session's key, and again when the key changes; a file it
// cannot read is reported to the session, naming it.
void LabViewsTest::patternsViewFollowsTheKey() {
    test::TempFolder folder;
    // Fourteen equal blocks, two turns of a seven-digit schedule; only the block's index can make
    // their ciphertexts differ.
    const std::string bytes(14 * BlockSize, 'A');
    test::WriteFile(folder / "blocks.bin", bytes);
    auto session = NewSession();
    QStringList errors;
    connect(session.get(), &LabSession::ErrorRaised,
            [&errors](const QString& message) { errors << message; });
    PatternsView view(*session);
    Show(view);
    QVERIFY(view.ShowFile(folder / "blocks.bin"));
    // Eight pixels a line at one byte each puts one block on each line, which is what lets the
    // lines be joined back into ciphertext.
    Find<QSpinBox>(view, QStringLiteral("pictureWidth"))->setValue(8);
    const auto cipherShown = [&] {
        const QImage picture =
            Find<BytePictureWidget>(view, QStringLiteral("cipherPicture"))->Picture();
        std::string shown;
        for (int y = 0; y < picture.height(); ++y) {
            // Just 8 bytes are taken from each line: QImage may pad lines, so the pixel memory is
            // not read as one run.
            shown.append(reinterpret_cast<const char*>(picture.constScanLine(y)), 8);
        }
        return shown;
    };
    const auto encrypted = [&](const KeyTables& key) {
        std::string out(bytes.size(), '\0');
        // The 14 is the number of blocks and the 0 the index of the first, so the picture has to
        // count its blocks from the start of the file.
        EncryptBlocks(key, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                      reinterpret_cast<std::uint8_t*>(out.data()), 14, 0);
        return out;
    };
    QVERIFY(cipherShown() == encrypted(BuiltInTables()));
    CipherKey other;
    other.seed = 99;
    session->UseSessionKey(other);
    // The view was not asked to load the file again; the new key alone must bring the new
    // ciphertext.
    QVERIFY(cipherShown() == encrypted(*BuildKeyTables(other)));
    QVERIFY(errors.isEmpty());

    QVERIFY(!view.ShowFile(folder / "missing.bin"));
    // The whole list is compared, so the missing file must be reported exactly once.
    QCOMPARE(errors, QStringList{QString::fromStdString((folder / "missing.bin").string()) +
                                 QStringLiteral(": File not found")});
}

// ---------------------------------------------------------------- the grid's keyboard

void LabViewsTest::gridTakesTheKeyboard_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("bit");  // the bit Space reports at the end
    QTest::newRow("the first cell") << QList<int>{} << 0;
    // Bits are numbered along the rows, eight to a row: one down and two right is 1·8 + 2 = 10.
    QTest::newRow("right twice, down once")
        << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down} << 10;
    // Left and up at the first cell do nothing, so the single step down ends at 8. Wrapping round
    // would have ended elsewhere.
    QTest::newRow("stops at the edges") << QList<int>{Qt::Key_Left, Qt::Key_Up, Qt::Key_Down} << 8;
    QList<int> corner;
    // Seven steps each way reach the corner; the other two must be stopped by the edge, leaving
    // 7·8 + 7 = 63.
    for (int i = 0; i < 9; ++i) {
        corner << Qt::Key_Right << Qt::Key_Down;
    }
    QTest::newRow("the last cell") << corner << 63;
}

void LabViewsTest::gridTakesTheKeyboard() {
    QFETCH(QList<int>, keys);
    QFETCH(int, bit);
    BitGridWidget grid(false);
    StateGrid state;
    state.block = *ParseBlockHex("8000000000000001");
    state.title = QStringLiteral("输入 input");
    grid.SetGrid(state);
    Show(grid);
    grid.setFocus();
    QSignalSpy clicked(&grid, &BitGridWidget::BitClicked);
    for (int key : keys) {
        QTest::keyClick(&grid, static_cast<Qt::Key>(key));
    }
    // Arrow keys only move the focus. A bit is reported when Space or Return is pressed, once for
    // each key.
    QVERIFY(clicked.isEmpty());
    QTest::keyClick(&grid, Qt::Key_Space);
    QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(clicked.size(), 2);
    QCOMPARE(clicked.front().front().toInt(), bit);
    QCOMPARE(grid.FocusBit(), bit);
    // Its text alternative: bit 7 of byte 0 and bit 0 of byte 7 set, column 0 first.
    QVERIFY(grid.accessibleDescription().contains(QStringLiteral("row 0: 00000001")));
    QVERIFY(grid.accessibleDescription().contains(QStringLiteral("row 7: 10000000")));
}

// ---------------------------------------------------------------- the block index

void LabViewsTest::blockIndexTakesAnyIndex_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint64>("value");
    QTest::newRow("0") << "0" << true << quint64{0};
    QTest::newRow("past a 32-bit int") << "4294967296" << true << quint64{4294967296};
    // The largest index a 64-bit number can hold; the next row is one more and must be refused
    // rather than wrapped to 0.
    QTest::newRow("2^64 - 1") << "18446744073709551615" << true << quint64{18446744073709551615u};
    QTest::newRow("2^64") << "18446744073709551616" << false << quint64{0};
    // The value is only 1, but the largest index has 20 digits, and longer text is refused
    // whatever it is worth.
    QTest::newRow("21 digits") << "000000000000000000001" << false << quint64{0};
    QTest::newRow("a sign") << "-1" << false << quint64{0};
    QTest::newRow("hex") << "0x10" << false << quint64{0};
    QTest::newRow("empty") << "" << false << quint64{0};
}

void LabViewsTest::blockIndexTakesAnyIndex() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(quint64, value);
    QCOMPARE(ParseBlockIndex(text).has_value(), valid);
    if (valid) {
        QCOMPARE(*ParseBlockIndex(text), value);
    }
    // Typed into the box, a valid index is the box's value; the box refuses any other text.
    BlockIndexBox box;
    Show(box);
    // Starting from 7, which is in no row, shows that the value read later came from the typing.
    box.SetValue(7);
    if (valid) {
        // Select everything first, so that the typed text replaces the 7 instead of joining it.
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&box, text);
        QCOMPARE(box.Value(), value);
    } else {
        // validate takes both arguments by reference and may change them, so it gets a copy of the
        // text.
        QString typed = text;
        int position = 0;
        // Intermediate is as good as Invalid here: empty text may lead to a number but is not one
        // yet.
        QVERIFY(box.validate(typed, position) != QValidator::Acceptable);
    }
    // Stepping stops at the ends.
    box.SetValue(std::numeric_limits<std::uint64_t>::max());
    // Adding 1 to the largest value would wrap an unsigned number to 0; the box has to stay where
    // it is.
    box.stepBy(1);
    QCOMPARE(box.Value(), std::numeric_limits<std::uint64_t>::max());
    box.SetValue(1);
    // Plain unsigned arithmetic would turn 1 − 10 into 2^64 − 9, so the box must stop at 0
    // instead.
    box.stepBy(-10);
    QCOMPARE(box.Value(), quint64{0});
}

// ---------------------------------------------------------------- pictures

void LabViewsTest::pictureLayoutReadsPictureFiles_data() {
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("bytesPerPixel");
    QTest::addColumn<bool>("bottomUp");
    QTest::addColumn<QByteArray>("firstLine");  // the picture's top line, 2 pixels
    // Bytes: a 3-byte header "HHH", then pixels (10 20 30) (40 50 60) (70 80 90) (a0 b0 c0).
    QTest::newRow("bytes as they are") << 0 << 1 << false << QByteArray("HH");
    QTest::newRow("the header skipped") << 3 << 1 << false << QByteArray::fromHex("1020");
    // (10 + 20 + 30) / 3 is 20 and (40 + 50 + 60) / 3 is 50, in hex, so the first line is 20 50.
    QTest::newRow("three bytes a pixel, their mean")
        << 3 << 3 << false << QByteArray::fromHex("2050");
    // Twelve pixel bytes at three a pixel make 4 pixels, or two lines of 2. Bottom-up, the second
    // stored line is on top, with the means 80 and b0.
    QTest::newRow("bottom-up, as BMP keeps lines") << 3 << 3 << true << QByteArray::fromHex("80b0");
}

void LabViewsTest::pictureLayoutReadsPictureFiles() {
    QFETCH(int, header);
    QFETCH(int, bytesPerPixel);
    QFETCH(bool, bottomUp);
    QFETCH(QByteArray, firstLine);
    const std::string bytes = "HHH" + QByteArray::fromHex("102030405060708090a0b0c0").toStdString();
    PictureLayout layout;
    layout.width = 2;
    layout.headerBytes = static_cast<std::size_t>(header);
    layout.bytesPerPixel = bytesPerPixel;
    layout.bottomUp = bottomUp;
    const QImage picture = BytePicture(bytes, layout);
    QCOMPARE(picture.width(), 2);
    // Only the 2 pixels of the line are compared, as the bytes a scan line may have after them are
    // padding.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(picture.constScanLine(0)), 2), firstLine);
}

void LabViewsTest::heatMapNamesTheCellUnderThePointer() {
    HeatMapWidget map;
    SacMatrix matrix{};
    // 7/16, which binary floating point holds exactly and four decimals print in full, so the text
    // can be compared as it is.
    matrix[3][17] = 0.4375;
    map.SetMatrix(matrix, QStringLiteral("SAC"));
    Show(map);
    const int cell = map.CellAt(map.CellRect(3, 17).center());
    // Cells are numbered row by row, input bit first: 3·64 + 17 = 209.
    QCOMPARE(cell, 3 * 64 + 17);
    QCOMPARE(map.CellText(cell),
             QStringLiteral("翻转输入位 flipped input bit 3, 输出位 output bit 17: 0.4375"));
    // The corner lies outside the matrix, and -1 stands for no cell.
    QCOMPARE(map.CellAt(QPoint(0, 0)), -1);
}

// ---------------------------------------------------------------- a dark palette

// Every drawn widget takes its ink and fills from the palette: under a dark one no large area
// is left as light as a light palette's paper or 0 bits, and what is drawn on a fill reads on it.
void LabViewsTest::darkPaletteKeepsEveryWidgetReadable() {
    const QPalette dark = DarkPalette();
    const LabPalette colours = LabPalette::Of(dark);
    QVERIFY(colours.dark);
    const struct {
        const char* name;
        QColor text;
        QColor fill;
        double least;
    } pairs[] = {
        {"ink on paper", colours.ink, colours.paper, 7},
        {"text on a 0 bit", TextOn(colours.clear), colours.clear, 7},
        {"text on a 1 bit", TextOn(colours.set), colours.set, 7},
        {"a 1 bit beside a 0 bit", colours.set, colours.clear, 4.5},
        {"a 0 bit on the window (a strip of zeros)", colours.clear, dark.color(QPalette::Window),
         3},
        {"the lines between 0 bits", colours.line, colours.clear, 3},
        {"a lit bit on a 0 bit", colours.dependency, colours.clear, 3},
        {"a lit bit on a 1 bit", colours.dependency, colours.set, 3},
        {"a differing bit on a 0 bit", colours.difference, colours.clear, 3},
        {"a differing bit on a 1 bit", colours.difference, colours.set, 3},
        {"the chosen frame on a 0 bit", colours.chosen, colours.clear, 3},
        {"the chosen frame on a 1 bit", colours.chosen, colours.set, 3},
        {"the chosen S-box entry's frame on paper", colours.chosen, colours.paper, 3},
        {"the fired unit's lines on the window", colours.difference, dark.color(QPalette::Window),
         3},
        {"the chosen wire on paper", colours.difference, colours.paper, 3},
        {"the measured line on paper", colours.measured, colours.paper, 3},
        {"the ideal line on paper", colours.ideal, colours.paper, 3},
        {"an input's error on the window", colours.error, dark.color(QPalette::Window), 3},
    };
    for (const auto& pair : pairs) {
        QVERIFY2(Contrast(pair.text, pair.fill) >= pair.least,
                 qPrintable(
                     QStringLiteral("%1: %2").arg(pair.name).arg(Contrast(pair.text, pair.fill))));
    }
    for (int sum = -8; sum <= 8; sum += 2) {
        const QColor fill = colours.Sum(sum);
        QVERIFY2(Contrast(TextOn(fill), fill) >= 4.5, qPrintable(QString::number(sum)));
    }

    StateGrid grid;
    grid.block = *ParseBlockHex("0000000000000000");
    grid.title = QStringLiteral("输入 input");
    auto* bits = new BitGridWidget(false);
    bits->SetGrid(grid);
    auto* network = new NetworkWidget;
    network->SetNetwork(ReadColumnNetwork(BuiltInTables(), 0, TraceDirection::Encrypt), {});
    auto* wires = new WireWidget;
    auto* chart = new ChartWidget;
    ChartModel empty;
    empty.note = QStringLiteral("nothing yet");
    chart->SetModel(empty);
    auto* map = new HeatMapWidget;
    map->Clear(QStringLiteral("not measured"));
    SacMatrix half;
    for (auto& row : half) {
        row.fill(0.5);
    }
    auto* measured = new HeatMapWidget;
    measured->SetMatrix(half, QStringLiteral("ideal"));
    auto* picture = new BytePictureWidget;
    picture->SetPicture(BytePicture(std::string(64, '\0'), 8), QStringLiteral("zeros"));
    auto* legend = new ColourLegend({{ColourLegend::ClearBit, QStringLiteral("0")}});
    for (QWidget* widget : std::initializer_list<QWidget*>{bits, network, wires, chart, map,
                                                           measured, picture, legend}) {
        std::unique_ptr<QWidget> owner(widget);
        widget->setPalette(dark);
        widget->resize(widget->sizeHint());
        QImage image(widget->size(), QImage::Format_RGB32);
        image.fill(dark.color(QPalette::Window));
        widget->render(&image);
        int light = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                light += QColor(image.pixel(x, y)).lightness() > 235 ? 1 : 0;
            }
        }
        const double share = static_cast<double>(light) / (image.width() * image.height());
        QVERIFY2(share < 0.1, qPrintable(QStringLiteral("%1: %2 of it light")
                                             .arg(widget->metaObject()->className())
                                             .arg(share)));
    }
}

// A 1 is the darker shade and a 0 the lighter one under a light palette and a dark one alike,
// as the pictures of the lab show them; under the dark one a strip's zeros (the A xor B strip
// of two equal blocks) stand off the window. Drawn as the strips draw them, a bit lit or not.
void LabViewsTest::bitsKeepTheirShadesUnderEitherPalette_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("showDifference");
    QTest::newRow("light, a strip of differences") << false << true << true;
    QTest::newRow("light, the large grid") << false << false << false;
    QTest::newRow("dark, a strip of differences") << true << true << true;
    QTest::newRow("dark, the large grid") << true << false << false;
}

void LabViewsTest::bitsKeepTheirShadesUnderEitherPalette() {
    QFETCH(bool, dark);
    QFETCH(bool, compact);
    QFETCH(bool, showDifference);
    const QPalette palette = dark ? DarkPalette() : QApplication::style()->standardPalette();
    QCOMPARE(LabPalette::Of(palette).dark, dark);
    StateGrid grid;
    grid.block = *ParseBlockHex("0f0f00000f0f0000");
    grid.lit = showDifference ? 0x0f0f00000f0fULL : 0x1ULL;  // the differing bits, or one lit
    grid.showDifference = showDifference;
    grid.title = grid.shortTitle = QStringLiteral("A ⊕ B");
    BitGridWidget widget(compact);
    widget.setPalette(palette);
    widget.SetGrid(grid);
    widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_RGB32);
    const QColor window = palette.color(QPalette::Window);
    image.fill(window);
    widget.render(&image);
    int darkestZero = 255;
    int lightestOne = 0;
    double leastZeroOnWindow = 21;
    for (int bit = 0; bit < 64; ++bit) {
        const QColor shade(image.pixel(widget.CellRect(bit).center()));
        if (grid.Bit(bit / 8, bit % 8)) {
            lightestOne = std::max(lightestOne, shade.lightness());
        } else {
            darkestZero = std::min(darkestZero, shade.lightness());
            leastZeroOnWindow = std::min(leastZeroOnWindow, Contrast(shade, window));
        }
    }
    QVERIFY2(lightestOne + 60 < darkestZero,
             qPrintable(QStringLiteral("1 at %1, 0 at %2").arg(lightestOne).arg(darkestZero)));
    if (dark) {
        QVERIFY2(leastZeroOnWindow >= 3, qPrintable(QString::number(leastZeroOnWindow)));
    }
}

// An export that fills a small disk (a 64 KiB tmpfs, ENOSPC) fails with "Disk full" and leaves
// the old picture as it was, with nothing beside it. Needs a mount namespace; skipped without.
void LabViewsTest::pictureOnASmallFullDiskLeavesTheOldFile() {
    test::TempFolder folder;
    const std::filesystem::path disk = folder / "disk";
    std::filesystem::create_directory(disk);
    // Noise compresses badly: far more than 64 KiB as PNG.
    QImage noise(512, 512, QImage::Format_RGB32);
    // Four bytes for each of 512 × 512 pixels are 1 MiB, sixteen times the size of the disk.
    const std::string bytes = test::RandomBytes(512 * 512 * 4);
    // A 32-bit format has no padding at the end of its lines, so one copy fills the image exactly.
    std::memcpy(noise.bits(), bytes.data(), bytes.size());
    const test::ChildResult child = test::InChild(
        [&] {
            // The order matters: the process gets its own mount namespace, then marks the mounts
            // private so that the new one does not spread to the host, and only then mounts the
            // small disk. A step that fails stops the rest.
            return ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("jiami-small-disk", disk.c_str(), "tmpfs", 0, "size=65536,mode=0700") ==
                       0;
        },
        [&] {
            const std::filesystem::path file = disk / "view.png";
            // Written after the mount so that it lies on the small disk, in the place the export
            // has to replace.
            test::WriteFile(file, "the old picture");
            std::string report;
            try {
                WritePictureFile(file, noise);
                report = "written";
            } catch (const std::exception& e) {
                report = e.what();
            }
            // Read after the attempt, so the report shows what the failed export left in the file.
            report += "|" + test::ReadFile(file);
            // Listing the folder would bring to light a partial or temporary file left beside the
            // picture.
            for (const std::string& name : test::Names(disk)) {
                report += "|" + name;
            }
            return report;
        });
    // Status 77 is the usual exit code for a skipped test and means here that the disk could not
    // be set up; any other status but 0 is a failure.
    if (child.status == 77) {
        QSKIP("no mount namespace here");
    }
    QCOMPARE(child.status, 0);
    // The error, then the old contents, then the names in the folder. One name alone at the end
    // means nothing was left behind.
    QCOMPARE(QString::fromStdString(child.report),
             QStringLiteral("Disk full|the old picture|view.png"));
}

// Provides main and the QApplication; the moc output below belongs to the Q_OBJECT class defined
// in this source file.
QTEST_MAIN(LabViewsTest)
#include "lab_views_test.moc"
