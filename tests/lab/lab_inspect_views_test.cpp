// SPDX-License-Identifier: MIT
// The lab's inspector, comparison, modes, mirror and tour against the analysis models they
// draw: what each view holds and paints is the model computed here with the same key, a click
// chooses what it should, and every step of the built-in tour reaches its view. Each row gets
// a fresh window in a fresh folder.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "analysis/block_bits.h"
#include "analysis/block_comparison.h"
#include "analysis/cipher_modes.h"
#include "analysis/mirrored_trace.h"
#include "analysis/unit_inspector.h"
#include "lab/bit_grid_widget.h"
#include "lab/block_index_box.h"
#include "lab/byte_picture.h"
#include "lab/compare_view.h"
#include "lab/lab_window.h"
#include "lab/mirror_view.h"
#include "lab/modes_panel.h"
#include "lab/network_widget.h"
#include "lab/sbox_table_widget.h"
#include "lab/tour.h"
#include "lab/tour_panel.h"
#include "lab/unit_inspector_panel.h"
#include "lab_fixture.h"
#include "support/test_files.h"

using namespace jiami;

// Each row sets up a lab window through its own widgets, as a user would, and then computes the
// expected model straight from the key tables and compares the two. Values reach the window
// through SetHex, spin boxes, line edits and mouse clicks. Results are read back from the view's
// model, from the grids and labels that paint it, or from the session. Widgets are looked up by
// object name, so those names are part of what the tests rely on. The order matters throughout: a
// view is shown and its inputs set before its model is read, and a model is read again after a
// further click.
Q_DECLARE_METATYPE(jiami::TraceDirection)

namespace {

// The seven digits set how many rounds a block gets by its index. The mirror rows depend on the
// first two: 0 gives block 0 one round, and 9 gives block 1 ten.
const CipherKey SettingsKey{2718281828u, {0, 9, 1, 8, 2, 7, 3}};

// The lab's window open over settings holding SettingsKey.
class Lab : public test::Lab {
  public:
    // The key goes to the base first and Open runs in the constructor, so a test can look up
    // widgets as soon as it has declared its Lab.
    Lab() : test::Lab(SettingsKey) { Open(); }
};

// The point is in the widget's own coordinates. Qt Test sends the press and release directly, so
// slots connected directly to the click have run by the time this returns.
void Click(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

// The parsed result is dereferenced without a check, so pass only a well-formed block of 16 hex
// digits.
Block Hex(const char* hex) {
    return *ParseBlockHex(hex);
}

}  // namespace

// Qt Test runs each private slot as a test. Where a slot of the same name ending in _data exists,
// it runs first and the test then runs once for each row it adds, fetching the columns by name.
class LabInspectViewsTest : public QObject {
    Q_OBJECT

  private slots:
    void inspectorShowsTheUnitClicked_data();
    void inspectorShowsTheUnitClicked();
    void compareViewIsTheComparison_data();
    void compareViewIsTheComparison();
    void modesAreCountedAsTheAnalysisCountsThem_data();
    void modesAreCountedAsTheAnalysisCountsThem();
    void mirrorLinesUpEqualStates_data();
    void mirrorLinesUpEqualStates();
    void everyStepOfTheTourReachesItsView();
    void tourFilesAreCheckedAndOpened_data();
    void tourFilesAreCheckedAndOpened();
};

void LabInspectViewsTest::inspectorShowsTheUnitClicked_data() {
    // TraceDirection can be a column type because it is declared a metatype at the top; QFETCH
    // must name the same type and column.
    QTest::addColumn<TraceDirection>("direction");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("flip");  // the unit clicked: the one that fires with these bits flipped
    // 0x04 has one bit set and 0x13, binary 00010011, has three, so the units clicked in these
    // rows sum to 8 − 2·1 = 6, 8 and 8 − 2·3 = 2.
    QTest::newRow("encrypt, one bit away") << TraceDirection::Encrypt << 2 << 0x04;
    QTest::newRow("encrypt, the unit that fires") << TraceDirection::Encrypt << 5 << 0x00;
    QTest::newRow("decrypt, three bits away") << TraceDirection::Decrypt << 7 << 0x13;
}

void LabInspectViewsTest::inspectorShowsTheUnitClicked() {
    QFETCH(TraceDirection, direction);
    QFETCH(int, column);
    QFETCH(int, flip);
    Lab lab;
    lab.SetHex(QStringLiteral("0123456789abcdef"), 3, direction);
    lab.ShowView(QStringLiteral("network"));
    lab.Find<QSpinBox>(QStringLiteral("column"))->setValue(column);
    auto* network = lab.Find<NetworkWidget>(QStringLiteral("network"));
    auto* panel = lab.Find<UnitInspectorPanel>(QStringLiteral("unitInspector"));
    // Read only after the column is set, since the spin box decides which column value the network
    // shows.
    const int value = network->Network().in;
    const int fired = network->Network().firedUnit;
    // Before any click the inspector shows the unit that fires.
    QCOMPARE(panel->Inspection().unit, fired);
    // The default unit must be one that really fires, not merely the one whose number the network
    // gives.
    QVERIFY(panel->Inspection().fires);

    // The unit whose weights differ from the column in the flipped bits.
    const KeyTableListing listing = ReadKeyTableListing(lab.Key());
    // XOR with the flip gives the weight value that differs from the column in just those bits;
    // with a flip of 0 it is the column value itself.
    const int weights = value ^ flip;
    // Encrypting, a unit's number is its weight value. Decrypting, the units are numbered by what
    // they put out, so the unit holding these weights is found through the inverse table.
    const int unit = direction == TraceDirection::Encrypt
                         ? weights
                         : listing.inverseSbox[static_cast<std::size_t>(weights)];
    Click(network, network->UnitRect(unit).center());
    // Computed from the key alone, without the panel, so the comparison below does not test the
    // panel against itself.
    const UnitInspection expected = InspectUnit(lab.Key(), value, unit, direction);
    const UnitInspection& shown = panel->Inspection();
    QCOMPARE(shown.unit, unit);
    QCOMPARE(shown.columnValue, value);
    QCOMPARE(shown.weightValue, weights);
    // std::popcount takes only unsigned types, hence the cast of the int column.
    QCOMPARE(shown.differingBits, std::popcount(static_cast<unsigned>(flip)));
    QCOMPARE(shown.sum, expected.sum);
    // The same sum from a second source: the inspector and the network drawing must agree about
    // the unit.
    QCOMPARE(shown.sum, network->Network().matchSums[static_cast<std::size_t>(unit)]);
    QVERIFY(shown.weights == expected.weights);
    // Only a unit that matches in all eight bits reaches the sum of 8, so any flipped bit keeps it
    // from firing.
    QCOMPARE(shown.fires, flip == 0);
    QCOMPARE(lab.Find<QSpinBox>(QStringLiteral("inspectedUnit"))->value(), unit);
    // The label spells out the sum: for one differing bit it must hold "8 − 2·1 = <b>6</b>".
    QVERIFY(
        lab.Find<QLabel>(QStringLiteral("unitDetails"))
            ->text()
            .contains(
                QStringLiteral("8 − 2·%1 = <b>%2</b>").arg(shown.differingBits).arg(shown.sum)));

    // The table is S (S^-1 decrypting), the column's cell lit, the unit's framed.
    auto* table = lab.Find<SboxTableWidget>(QStringLiteral("sboxTable"));
    QVERIFY(table->Table() == SubstitutionTable(listing, direction));
    // The lit cell is the column's value and the framed one the unit's weights. In the row with a
    // flip of 0 both are the same cell.
    QCOMPARE(table->Lit(), value);
    QCOMPARE(table->Framed(), weights);

    // A new column shows its own firing unit again.
    lab.Find<QSpinBox>(QStringLiteral("column"))->setValue((column + 1) % 8);
    // The unit clicked earlier must not stick. From column 7 the step wraps to column 0, as the
    // spin box has only eight columns.
    QCOMPARE(panel->Inspection().unit, network->Network().firedUnit);
}

void LabInspectViewsTest::compareViewIsTheComparison_data() {
    QTest::addColumn<QString>("blockB");  // empty: A's block
    QTest::addColumn<int>("indexB");      // -1: A's index
    QTest::addColumn<QString>("seedB");   // empty: A's key
    QTest::addColumn<TraceDirection>("direction");
    // 07 and 06 in the last byte differ in one bit, so the inputs start one bit apart.
    QTest::newRow("one byte apart")
        << QStringLiteral("0001020304050617") << -1 << QString() << TraceDirection::Encrypt;
    // A at index 1 uses schedule entry 9 and B at index 5 uses entry 7, so the two run for
    // different numbers of rounds and the comparison has to cope with that.
    QTest::newRow("the same block at another index")
        << QString() << 5 << QString() << TraceDirection::Encrypt;
    QTest::newRow("the same block under another seed, decrypting")
        << QString() << -1 << QStringLiteral("7") << TraceDirection::Decrypt;
}

void LabInspectViewsTest::compareViewIsTheComparison() {
    QFETCH(QString, blockB);
    QFETCH(int, indexB);
    QFETCH(QString, seedB);
    QFETCH(TraceDirection, direction);
    Lab lab;
    lab.SetHex(QStringLiteral("0001020304050607"), 1, direction);
    lab.ShowView(QStringLiteral("compare"));
    // Left empty, the field stands for A's block; the expected comparison below makes the same
    // substitution.
    lab.Find<QLineEdit>(QStringLiteral("compareBlock"))->setText(blockB);
    // The box for the same index is cleared before B's own index is set, so that the index entered
    // is the one used.
    if (indexB >= 0) {
        lab.Find<QCheckBox>(QStringLiteral("compareSameIndex"))->setChecked(false);
        lab.Find<BlockIndexBox>(QStringLiteral("compareIndex"))
            ->SetValue(static_cast<std::uint64_t>(indexB));
    }
    // Stays null when B uses A's key; otherwise it owns the second set of tables for as long as
    // the expected comparison needs them.
    std::shared_ptr<const KeyTables> other;
    if (!seedB.isEmpty()) {
        lab.Find<QCheckBox>(QStringLiteral("compareOtherKey"))->setChecked(true);
        lab.Find<QLineEdit>(QStringLiteral("compareSeed"))->setText(seedB);
        lab.Find<QLineEdit>(QStringLiteral("compareSchedule"))->setText(QStringLiteral("3141592"));
        // setText does not emit editingFinished, which a user's Enter or loss of focus would, so
        // the test invokes the signal itself to have the typed key taken up.
        QMetaObject::invokeMethod(lab.Find<QLineEdit>(QStringLiteral("compareSchedule")),
                                  "editingFinished");
        // Must spell the same key as the two fields above: seed 7 and the schedule digits 3141592.
        other = BuildKeyTables(CipherKey{7, {3, 1, 4, 1, 5, 9, 2}});
    }
    const Block a = Hex("0001020304050607");
    const BlockComparison expected =
        CompareBlocks(lab.Key(), a, 1, other ? *other : lab.Key(),
                      blockB.isEmpty() ? a : Hex(blockB.toLatin1().constData()),
                      indexB >= 0 ? static_cast<std::uint64_t>(indexB) : 1, direction);
    auto* view = lab.Find<CompareView>(QStringLiteral("compareView"));
    const BlockComparison& shown = view->Comparison();
    // Checked before the loop, which indexes the shown steps by the expected count.
    QCOMPARE(shown.steps.size(), expected.steps.size());
    for (std::size_t s = 0; s < expected.steps.size(); ++s) {
        // The step number ends each strip's object name, as in compareA0 for A's input.
        const QString n = QString::number(s);
        QVERIFY(shown.steps[s].a == expected.steps[s].a);
        QVERIFY(shown.steps[s].b == expected.steps[s].b);
        QCOMPARE(shown.steps[s].differingBits, expected.steps[s].differingBits);
        // The strips paint the same states and their XOR.
        QVERIFY(lab.Find<BitGridWidget>(QStringLiteral("compareA") + n)->Grid().block ==
                expected.steps[s].a);
        QVERIFY(lab.Find<BitGridWidget>(QStringLiteral("compareB") + n)->Grid().block ==
                expected.steps[s].b);
        // The comparison holds the difference as a 64-bit word, while a grid holds a block, so it
        // is converted before the two are compared.
        QVERIFY(lab.Find<BitGridWidget>(QStringLiteral("compareXor") + n)->Grid().block ==
                WordBlock(expected.steps[s].difference));
    }
    // The semicolon closes the number, so a count of 3 cannot be mistaken for the start of 30.
    QVERIFY(
        lab.Find<QLabel>(QStringLiteral("compareInfo"))
            ->text()
            .contains(QStringLiteral("outputs in %1;").arg(expected.steps.back().differingBits)));

    // A click on bit 21 of A's input flips it in B.
    auto* input = lab.Find<BitGridWidget>(QStringLiteral("compareA0"));
    Click(input, input->CellRect(21).center());
    // B's input before the click, with bit 21 turned over. The 1 is widened to 64 bits so the same
    // expression works for any bit of the block.
    const std::uint64_t flipped = BlockWord(expected.steps.front().b) ^ (std::uint64_t{1} << 21);
    QCOMPARE(lab.Find<QLineEdit>(QStringLiteral("compareBlock"))->text(),
             QString::fromStdString(BlockHex(WordBlock(flipped))));
    // The comparison must have been redone from the new text. In the first row B now differs in 2
    // bits, the last byte's and bit 21; in the other two, where B began as A's block, in 1.
    QCOMPARE(view->Comparison().steps.front().differingBits, std::popcount(BlockWord(a) ^ flipped));
}

void LabInspectViewsTest::modesAreCountedAsTheAnalysisCountsThem_data() {
    QTest::addColumn<QByteArray>("bytes");  // empty: the built-in picture
    QTest::addColumn<int>("fixedRounds");
    QTest::newRow("the built-in picture") << QByteArray() << 4;
    QTest::newRow("the built-in picture, one fixed round") << QByteArray() << 1;
    // Past 1 MiB the three modes are worked out on a thread of their own.
    QByteArray large;
    // Whole copies are added until the text holds at least 1,048,676 bytes. As it is one passage
    // over and over, its blocks repeat, which the last check of the test needs.
    while (large.size() < (1 << 20) + 100) {
        large += "春眠不觉晓, 处处闻啼鸟. 夜来风雨声, 花落知多少. ";
    }
    QTest::newRow("a large file, in the background") << large << 7;
}

void LabInspectViewsTest::modesAreCountedAsTheAnalysisCountsThem() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, fixedRounds);
    Lab lab;
    lab.ShowView(QStringLiteral("patterns"));
    if (!bytes.isEmpty()) {
        test::WriteFile(lab.Folder() / "text.bin", bytes.toStdString());
        // The file must be loaded before the round count is set below, so that the computation
        // waited for covers both.
        QVERIFY(lab.Window().ShowPatternsOf(lab.Folder() / "text.bin"));
    }
    lab.Find<QSpinBox>(QStringLiteral("fixedRounds"))->setValue(fixedRounds);
    auto* panel = lab.Find<ModesPanel>(QStringLiteral("modesPanel"));
    // The macro keeps the event loop running while it waits, which lets a background result
    // arrive; for the built-in picture it can pass at once.
    QTRY_VERIFY_WITH_TIMEOUT(!panel->Computing(), 30000);
    const std::string plain = bytes.isEmpty() ? ExamplePictureBytes() : bytes.toStdString();
    const auto key = lab.Window().Session().Key().SharedTables();
    // In the order of ModesPanel::Modes, since one index picks the mode, its patterns and its
    // picture.
    const char* pictures[] = {"positionPicture", "fixedPicture", "chainedPicture"};
    for (std::size_t m = 0; m < ModesPanel::Modes.size(); ++m) {
        const CipherMode mode = ModesPanel::Modes[m];
        const std::string cipher = EncryptInMode(key, plain, mode, fixedRounds);
        const ModePatterns expected = FindModePatterns(plain, cipher, mode, fixedRounds);
        QVERIFY(panel->Cipher(m) == cipher);
        QCOMPARE(panel->Patterns(m).ciphertext.repeatedBlocks, expected.ciphertext.repeatedBlocks);
        QCOMPARE(panel->Patterns(m).plaintext.repeatedBlocks, expected.plaintext.repeatedBlocks);
        QVERIFY(panel->Patterns(m).ciphertext.distances == expected.ciphertext.distances);
        // The count applies to the fixed mode only: with 7 chosen, the three modes report 0, 7 and
        // 0.
        QCOMPARE(panel->Patterns(m).fixedRounds, mode == CipherMode::Fixed ? fixedRounds : 0);
        auto* picture = lab.Find<BytePictureWidget>(QString::fromLatin1(pictures[m]));
        // A byte is drawn as a grey, so the top left pixel has the first ciphertext byte in all
        // three channels: 0x5a gives (0x5a, 0x5a, 0x5a). The casts keep bytes from 0x80 up from
        // turning negative where char is signed.
        QCOMPARE(picture->Picture().pixel(0, 0),
                 qRgb(static_cast<std::uint8_t>(cipher[0]), static_cast<std::uint8_t>(cipher[0]),
                      static_cast<std::uint8_t>(cipher[0])));
    }
    // Chaining hides every repeat; a fixed round count hides none.
    QCOMPARE(panel->Patterns(2).ciphertext.repeatedBlocks, 0u);
    // With one key and one round count, equal blocks encrypt to equal blocks and different ones to
    // different ones, so the counts must match exactly.
    QCOMPARE(panel->Patterns(1).ciphertext.repeatedBlocks,
             panel->Patterns(1).plaintext.repeatedBlocks);
    // Without a repeat in the plaintext the check above would hold as 0 = 0 and show nothing.
    QVERIFY(panel->Patterns(1).plaintext.repeatedBlocks > 0);
}

void LabInspectViewsTest::mirrorLinesUpEqualStates_data() {
    QTest::addColumn<TraceDirection>("direction");
    QTest::addColumn<int>("index");
    QTest::newRow("encrypting, 10 rounds") << TraceDirection::Encrypt << 1;
    QTest::newRow("encrypting, 1 round") << TraceDirection::Encrypt << 0;
    QTest::newRow("decrypting: the block is the ciphertext") << TraceDirection::Decrypt << 4;
}

void LabInspectViewsTest::mirrorLinesUpEqualStates() {
    QFETCH(TraceDirection, direction);
    QFETCH(int, index);
    Lab lab;
    lab.SetHex(QStringLiteral("6a69616d69000180"), static_cast<std::uint64_t>(index), direction);
    lab.ShowView(QStringLiteral("mirror"));
    Block plain = Hex("6a69616d69000180");
    // Decrypting, the block typed is the ciphertext, while MirrorTrace starts from a plaintext; it
    // is decrypted in place first.
    if (direction == TraceDirection::Decrypt) {
        DecryptBlock(lab.Key(), plain.data(), plain.data(), static_cast<std::uint64_t>(index));
    }
    const MirroredTrace expected = MirrorTrace(lab.Key(), plain, static_cast<std::uint64_t>(index));
    auto* view = lab.Find<MirrorView>(QStringLiteral("mirrorView"));
    QCOMPARE(view->Mirror().States(), expected.States());
    // The upper row starts from the plaintext in both directions, whatever the user typed.
    QVERIFY(view->Mirror().encryption.steps.front().block == plain);
    for (int k = 0; k < expected.States(); ++k) {
        const QString n = QString::number(k);
        const StateGrid& above =
            lab.Find<BitGridWidget>(QStringLiteral("mirrorEncrypt") + n)->Grid();
        const StateGrid& below =
            lab.Find<BitGridWidget>(QStringLiteral("mirrorDecrypt") + n)->Grid();
        QVERIFY(above.block == expected.encryption.steps[static_cast<std::size_t>(k)].block);
        QVERIFY(below.block == above.block);
        // Each column names the layer above and its inverse below.
        if (k > 0) {
            // Column 0 is left out of these checks because it is the input, with no layer leading
            // to it.
            const bool substitution =
                expected.encryption.steps[static_cast<std::size_t>(k)].layer ==
                TraceLayer::Substitute;
            QVERIFY2(above.shortTitle.contains(substitution ? QStringLiteral(" S")
                                                            : QStringLiteral(" P")),
                     qPrintable(above.shortTitle));
            QVERIFY2(below.shortTitle.contains(substitution ? QStringLiteral("S⁻¹")
                                                            : QStringLiteral("P⁻¹")),
                     qPrintable(below.shortTitle));
            // The lower row is read from right to left, so its steps count down: with 20 states,
            // column 19 carries step 1 and column 1 carries step 19.
            QVERIFY(below.shortTitle.contains(QString::number(expected.States() - k)));
        }
        // The view would use this mark for a state that does not match the one above it; no column
        // may carry it.
        QVERIFY(!below.shortTitle.contains(u'≠'));
    }
}

void LabInspectViewsTest::everyStepOfTheTourReachesItsView() {
    const Tour tour = DefaultTour();
    QVERIFY(tour.steps.size() >= 6);
    Lab lab;
    auto* button = lab.Find<QPushButton>(QStringLiteral("tourButton"));
    Click(button, button->rect().center());
    auto* panel = lab.Find<TourPanel>(QStringLiteral("tourPanel"));
    auto* views = lab.Find<QTabWidget>(QStringLiteral("views"));
    auto* next = lab.Find<QPushButton>(QStringLiteral("tourNext"));
    // The click at the end of each pass leads to the step that the next pass checks. The first
    // step is there as soon as the panel opens.
    for (std::size_t s = 0; s < tour.steps.size(); ++s) {
        const TourStep& step = tour.steps[s];
        const QString row = QStringLiteral("step %1 (%2)").arg(s + 1).arg(step.view);
        QCOMPARE(panel->Step(), static_cast<int>(s));
        QVERIFY2(lab.Find<QLabel>(QStringLiteral("tourError"))->text().isEmpty(), qPrintable(row));
        QVERIFY2(views->currentIndex() == lab.Window().ViewNamed(step.view), qPrintable(row));
        // The last word of the tab's text, in lower case, is the name a tour uses for the view, so
        // renaming a tab can break the tour.
        QCOMPARE(views->tabText(views->currentIndex()).section(u' ', -1).toLower(), step.view);
        QCOMPARE(lab.Find<QLabel>(QStringLiteral("tourQuestion"))->text(),
                 QStringLiteral("问题 Question: ") + step.question);
        if (step.input != TourStep::Input::Unchanged) {
            QString error;
            // The step's text goes through the same parsers as typed input, so both sides turn it
            // into a block by the same rules.
            const std::optional<Block> block = step.input == TourStep::Input::Hex
                                                   ? ParseHexInput(step.block, error)
                                                   : ParseTextInput(step.block, error);
            QVERIFY2(lab.Window().Session().CurrentBlock() == block, qPrintable(row));
        }
        // This asks whether the step gives an index at all; a given index of 0 is checked too.
        if (step.index) {
            QCOMPARE(lab.Window().Session().Index(), *step.index);
        }
        if (step.direction) {
            QCOMPARE(lab.Window().Session().Direction(), *step.direction);
        }
        // Next is off on the last step alone. The click that follows has no effect there, so the
        // panel is still on that step after the loop.
        QCOMPARE(next->isEnabled(), s + 1 < tour.steps.size());
        Click(next, next->rect().center());
    }
    QVERIFY(lab.errors.isEmpty());
    // The button hides the panel and shows it again where it was.
    Click(button, button->rect().center());
    QVERIFY(lab.Find<QWidget>(QStringLiteral("tourBox"))->isHidden());
    QVERIFY(!button->isChecked());
    Click(button, button->rect().center());
    QVERIFY(!lab.Find<QWidget>(QStringLiteral("tourBox"))->isHidden());
    // Hiding and showing must not start the tour again: the panel is still on the last step.
    QCOMPARE(panel->Step(), static_cast<int>(tour.steps.size()) - 1);
}

void LabInspectViewsTest::tourFilesAreCheckedAndOpened_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");  // empty: a tour
    const QByteArray step =
        R"({"title": "t", "view": "mirror", "explanation": "e", "question": "q")";
    QTest::newRow("a tour of one step")
        << QByteArray(R"({"title": "T", "steps": [)" + step + R"(, "index": 3}]})") << QString();
    QTest::newRow("not JSON") << QByteArray("{\"title\": ") << QStringLiteral("not JSON");
    QTest::newRow("no steps") << QByteArray(R"({"title": "T", "steps": []})")
                              << QStringLiteral("\"steps\"");
    QTest::newRow("no title") << QByteArray(R"({"steps": [)" + step + "}]}")
                              << QStringLiteral("\"title\"");
    QTest::newRow("a step without a question")
        << QByteArray(
               R"({"title": "T", "steps": [{"title": "t", "view": "rounds", "explanation": "e"}]})")
        << QStringLiteral("step 1: \"question\"");
    QTest::newRow("an unknown key")
        << QByteArray(R"({"title": "T", "steps": [)" + step + R"(, "colour": 1}]})")
        << QStringLiteral("\"colour\"");
    QTest::newRow("a block that is not 16 hex digits")
        << QByteArray(R"({"title": "T", "steps": [)" + step + R"(, "block": "12"}]})")
        << QStringLiteral("\"block\"");
    QTest::newRow("text longer than a block")
        << QByteArray(R"({"title": "T", "steps": [)" + step + R"(, "text": "春眠不觉晓"}]})")
        << QStringLiteral("\"text\"");
    QTest::newRow("block and text")
        << QByteArray(R"({"title": "T", "steps": [)" + step +
                      R"(, "text": "a", "block": "0000000000000000"}]})")
        << QStringLiteral("not both");
    QTest::newRow("a negative index")
        << QByteArray(R"({"title": "T", "steps": [)" + step + R"(, "index": -1}]})")
        << QStringLiteral("\"index\"");
    QTest::newRow("a fractional index")
        << QByteArray(R"({"title": "T", "steps": [)" + step + R"(, "index": 1.5}]})")
        << QStringLiteral("\"index\"");
    QTest::newRow("a view the lab does not have")
        << QByteArray(R"({"title": "T", "steps": [)" + step +
                      R"(}, {"title": "t", "view": "sbox", )" +
                      R"("explanation": "e", "question": "q"}]})")
        << QStringLiteral("step 2: \"view\": 实验室没有视图 \"sbox\"");
    QTest::newRow("a direction other than encrypt or decrypt")
        << QByteArray(R"({"title": "T", "steps": [)" + step + R"(, "direction": "both"}]})")
        << QStringLiteral("\"direction\"");
}

void LabInspectViewsTest::tourFilesAreCheckedAndOpened() {
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    Lab lab;
    auto* button = lab.Find<QPushButton>(QStringLiteral("tourButton"));
    Click(button, button->rect().center());
    auto* panel = lab.Find<TourPanel>(QStringLiteral("tourPanel"));
    const std::filesystem::path file = lab.Folder() / "my tour.json";
    test::WriteFile(file, json.toStdString());
    // Taken before the file is opened, so that a refused file can be shown to have changed
    // nothing.
    const QString before = panel->CurrentTour().title;
    QCOMPARE(panel->OpenTour(file), error.isEmpty());
    const QString shown = lab.Find<QLabel>(QStringLiteral("tourError"))->text();
    if (error.isEmpty()) {
        QCOMPARE(panel->CurrentTour().title, QStringLiteral("T"));
        QCOMPARE(lab.Find<QTabWidget>(QStringLiteral("views"))->currentIndex(),
                 lab.Window().ViewNamed(QStringLiteral("mirror")));
        // The 3 comes from the first row's step: opening the tour also applies its first step to
        // the session.
        QCOMPARE(lab.Window().Session().Index(), 3u);
        QVERIFY(shown.isEmpty());
        return;
    }
    // The tour in use stays; the error names the file and what is wrong.
    QCOMPARE(panel->CurrentTour().title, before);
    QVERIFY2(shown.contains(QString::fromStdString(file.string())), qPrintable(shown));
    // A row holds only the telling part of the message, such as the key at fault, so the wording
    // around it may change.
    QVERIFY2(shown.contains(error), qPrintable(shown));
}

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(LabInspectViewsTest)
#include "lab_inspect_views_test.moc"
