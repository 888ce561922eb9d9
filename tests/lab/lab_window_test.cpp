// SPDX-License-Identifier: MIT
// The lab's window against the analysis it stands on: every grid it paints is the trace's
// state, a clicked bit lights exactly its dependency set, a flipped bit exactly the bits that
// differ, a cancelled measurement leaves the window working, and a key tried in the lab never
// reaches the file commands or the settings. Each row gets a fresh window in a fresh folder.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <bit>
#include <csignal>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

#include "analysis/bit_influence.h"
#include "analysis/block_bits.h"
#include "analysis/block_patterns.h"
#include "analysis/report.h"
#include "cipher/process_wide.h"
#include "commands/commands.h"
#include "commands/program_start.h"
#include "commands/text_buffer.h"
#include "lab/avalanche_view.h"
#include "lab/bit_grid_widget.h"
#include "lab/block_index_box.h"
#include "lab/byte_picture.h"
#include "lab/chart_widget.h"
#include "lab/command_line.h"
#include "lab/heat_map_widget.h"
#include "lab/lab_view.h"
#include "lab/lab_window.h"
#include "lab_fixture.h"
#include "support/test_files.h"

using namespace jiami;
using jiami::test::Key;
using jiami::test::Lab;
using jiami::test::ScheduleText;

Q_DECLARE_METATYPE(jiami::TraceDirection)

namespace {

// Stands by while the window opens a FIFO: whenever the window is still at it after a few
// seconds (blocked in open or read, waiting for the other end), opens and closes the other end
// itself so that the test ends, and says so.
class FifoWatchdog {
  public:
    explicit FifoWatchdog(std::filesystem::path fifo)
        : thread_([this, fifo = std::move(fifo)] {
              for (int i = 1; !done_; ++i) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  if (i % 300 == 0) {
                      fired_ = true;
                      const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // frees either end
                      std::this_thread::sleep_for(std::chrono::milliseconds(200));
                      if (fd >= 0) {
                          ::close(fd);
                      }
                  }
              }
          }) {}
    ~FifoWatchdog() { Stop(); }
    // True when the window had to be freed.
    bool Stop() {
        done_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        return fired_;
    }

  private:
    std::atomic<bool> done_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

void Click(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

// Types a session key into the key fields, opening them first, and clicks Try.
void TryKey(const Lab& lab, const QString& seed, const QString& schedule) {
    if (auto* another = lab.Find<QPushButton>(QStringLiteral("anotherKey")); another->isVisible()) {
        Click(another, another->rect().center());
    }
    lab.Find<QLineEdit>(QStringLiteral("seed"))->setText(seed);
    lab.Find<QLineEdit>(QStringLiteral("schedule"))->setText(schedule);
    auto* use = lab.Find<QPushButton>(QStringLiteral("useKey"));
    Click(use, use->rect().center());
}

void ClickBit(BitGridWidget* grid, int bit) {
    Click(grid, grid->CellRect(bit).center());
}

// Every text the window shows in a label or a line edit.
QStringList ShownTexts(const QWidget& window) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        texts << edit->text();
    }
    return texts;
}

}  // namespace

class LabWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void gridsAreTheTrace_data();
    void gridsAreTheTrace();
    void clickingABitLightsItsDependencies_data();
    void clickingABitLightsItsDependencies();
    void flippingABitShowsTheDifferences_data();
    void flippingABitShowsTheDifferences();
    void cancelledMeasurementLeavesTheWindowWorking_data();
    void cancelledMeasurementLeavesTheWindowWorking();
    void sessionKeyLeavesTheFileCommandsKey_data();
    void sessionKeyLeavesTheFileCommandsKey();
    void exportsTheViewAndCopiesTheTrace();
    void patternsCountRepeatedCiphertext_data();
    void patternsCountRepeatedCiphertext();
    void sessionKeyText_data();
    void sessionKeyText();
    void invalidSettingsAreShownAndNamed();
    void invalidSettingsNoticeKeepsItsLineBreak();
    void exportErrorsAreShown();
    void blockInputErrorsAreShown_data();
    void blockInputErrorsAreShown();
    void hexBlockShownAsTextStaysTheSame_data();
    void hexBlockShownAsTextStaysTheSame();
    void helpFitsEightyColumns();
    void windowStateIsRestored();
    void windowFitsTheScreen();
    void everyBlockOfALargeFileIsReachable();
    void oneLearnerActionIsOneTrace_data();
    void oneLearnerActionIsOneTrace();
    void leftColumnKeepsItsWidth();
    void everyTabIsReachable_data();
    void everyTabIsReachable();
    void shortcutsWorkFromAnyField_data();
    void shortcutsWorkFromAnyField();
    void screenReadersReadEveryFieldAndPicture();
    void shortcutsBoxListsTheMenus();
    void specialFilesNeverHoldTheWindow_data();
    void specialFilesNeverHoldTheWindow();
    void exportOntoAFullDiskLeavesTheOldFile();
    void ctrlEExportsFromATextField();
};

void LabWindowTest::gridsAreTheTrace_data() {
    QTest::addColumn<int>("source");  // 0 hex, 1 text, 2 block `index` of yf.txt
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("index");
    QTest::addColumn<jiami::TraceDirection>("direction");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<QByteArray>("block");  // the block the lab must trace

    const QByteArray hex = QByteArray::fromHex("0123456789abcdef");
    QTest::newRow("hex, block 0, 4 rounds")
        << 0 << "0123456789ABCDEF" << 0 << TraceDirection::Encrypt << 0u << "3141592" << hex;
    QTest::newRow("hex with spaces, block 5 decrypted, 10 rounds")
        << 0 << "01 23 45 67 89 ab cd ef" << 5 << TraceDirection::Decrypt << 0u << "3141592" << hex;
    QTest::newRow("one round: input and one substitution")
        << 0 << "00000000000000ff" << 3 << TraceDirection::Encrypt << 99u << "0000000"
        << QByteArray::fromHex("00000000000000ff");
    // 春 is B4 BA and 晓 CF FE in GBK; the block is padded with spaces.
    QTest::newRow("GBK text, padded") << 1 << "春晓" << 2 << TraceDirection::Encrypt << 7u
                                      << "9876543" << QByteArray::fromHex("b4bacffe20202020");
    QTest::newRow("block 2 of yf.txt") << 2 << "" << 2 << TraceDirection::Decrypt << 0u << "3141592"
                                       << QByteArray();  // read from the file
}

void LabWindowTest::gridsAreTheTrace() {
    QFETCH(int, source);
    QFETCH(QString, input);
    QFETCH(int, index);
    QFETCH(jiami::TraceDirection, direction);
    QFETCH(quint32, seed);
    QFETCH(QString, schedule);
    QFETCH(QByteArray, block);

    const CipherKey key = Key(seed, schedule.toLatin1().constData());
    Lab lab(key);
    // Three whole blocks and a tail of three bytes, which the lab leaves out.
    const std::string file = std::string("aaaaaaaabbbbbbbb") + "\xd6\xd0\xce\xc4xyz!" + "tail";
    test::WriteFile(lab.Drive() / CiphertextFileName, file.substr(0, 27));
    if (source == 2) {
        block = QByteArray::fromStdString(file.substr(16, 8));
    }
    LabWindow& window = lab.Open();
    if (source == 2) {
        Click(lab.Find<QPushButton>(QStringLiteral("yfButton")),
              lab.Find<QPushButton>(QStringLiteral("yfButton"))->rect().center());
        QCOMPARE(lab.Find<QComboBox>(QStringLiteral("direction"))->currentIndex(), 1);
        lab.Find<BlockIndexBox>(QStringLiteral("blockIndex"))
            ->SetValue(static_cast<std::uint64_t>(index));
    } else {
        lab.Find<QComboBox>(QStringLiteral("source"))->setCurrentIndex(source);
        lab.Find<QLineEdit>(QStringLiteral("blockInput"))->setText(input);
        lab.Find<BlockIndexBox>(QStringLiteral("blockIndex"))
            ->SetValue(static_cast<std::uint64_t>(index));
        lab.Find<QComboBox>(QStringLiteral("direction"))
            ->setCurrentIndex(direction == TraceDirection::Encrypt ? 0 : 1);
    }

    Block in;
    std::copy_n(block.constData(), BlockSize, in.begin());
    const BlockTrace expected =
        TraceBlock(*BuildKeyTables(key), in, static_cast<std::uint64_t>(index), direction);
    QCOMPARE(window.Session().Trace().rounds, expected.rounds);
    QCOMPARE(window.Session().Grids().size(), expected.steps.size());
    for (std::size_t s = 0; s < expected.steps.size(); ++s) {
        const TraceStep& step = expected.steps[s];
        // What the strip paints for state s.
        const StateGrid& grid =
            lab.Find<BitGridWidget>(QStringLiteral("stripGrid%1").arg(s))->Grid();
        QVERIFY2(grid.block == step.block, qPrintable(QStringLiteral("state %1").arg(s)));
        QCOMPARE(grid.Hex(), QString::fromStdString(BlockHex(step.block)));
        for (int c = 0; c < 8; ++c) {
            QCOMPARE(grid.ColumnValue(c), ColumnValue(step.block, c));
            for (int r = 0; r < 8; ++r) {
                QCOMPARE(grid.Bit(r, c), ((step.block[static_cast<std::size_t>(r)] >> c) & 1) == 1);
            }
            if (step.layer == TraceLayer::Substitute) {
                QCOMPARE(window.Session()
                             .Trace()
                             .steps[s]
                             .columns[static_cast<std::size_t>(c)]
                             .firedUnit,
                         step.columns[static_cast<std::size_t>(c)].firedUnit);
            }
        }
        QCOMPARE(grid.lit, std::uint64_t{0});
    }
    // The step control walks the same states into the large grid, and stops at the output.
    auto* next = lab.Find<QPushButton>(QStringLiteral("next"));
    auto* large = lab.Find<BitGridWidget>(QStringLiteral("stepGrid"));
    for (std::size_t s = 1; s < expected.steps.size(); ++s) {
        Click(next, next->rect().center());
        QVERIFY(large->Grid().block == expected.steps[s].block);
    }
    QVERIFY(!next->isEnabled());
    QVERIFY(large->Grid().block == expected.Result());
}

void LabWindowTest::clickingABitLightsItsDependencies_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<jiami::TraceDirection>("direction");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("bit");
    QTest::newRow("input bit 0, 4 rounds") << 0 << TraceDirection::Encrypt << 0 << 0;
    QTest::newRow("input bit 63, 10 rounds decrypting") << 5 << TraceDirection::Decrypt << 0 << 63;
    QTest::newRow("a middle state, 4 rounds") << 0 << TraceDirection::Encrypt << 3 << 27;
    QTest::newRow("the output, 2 rounds") << 1 << TraceDirection::Encrypt << 3 << 9;
    QTest::newRow("the output, 10 rounds decrypting") << 5 << TraceDirection::Decrypt << 19 << 44;
}

void LabWindowTest::clickingABitLightsItsDependencies() {
    QFETCH(int, index);
    QFETCH(jiami::TraceDirection, direction);
    QFETCH(int, state);
    QFETCH(int, bit);
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    lab.SetHex(QStringLiteral("0011223344556677"), index, direction);

    ClickBit(lab.Find<BitGridWidget>(QStringLiteral("stripGrid%1").arg(state)), bit);
    QCOMPARE(window.Session().Step(), state);
    const auto key = BuildKeyTables(CipherKey{});
    const DependencyMap map = TraceDependencies(*key, static_cast<std::uint64_t>(index), direction);
    const auto influence =
        TraceBitInfluence(*key, static_cast<std::uint64_t>(index), direction, state, bit);
    const int states = static_cast<int>(map.layers.size());
    QCOMPARE(static_cast<int>(window.Session().Grids().size()), states);
    for (int s = 0; s < states; ++s) {
        const StateGrid& grid =
            lab.Find<BitGridWidget>(QStringLiteral("stripGrid%1").arg(s))->Grid();
        QCOMPARE(grid.lit, influence[static_cast<std::size_t>(s)]);
        QCOMPARE(grid.chosen, s == state ? std::uint64_t{1} << bit : 0);
        if (state == 0) {  // what the input bit reaches, as the dependency map has it
            QCOMPARE(grid.lit,
                     map.reaches[static_cast<std::size_t>(s)][static_cast<std::size_t>(bit)]);
        }
    }
    // The input grid lights the input bits the chosen bit depends on.
    const StateGrid& input = lab.Find<BitGridWidget>(QStringLiteral("stripGrid0"))->Grid();
    QCOMPARE(input.lit,
             map.dependsOn[static_cast<std::size_t>(state)][static_cast<std::size_t>(bit)]);

    // Clicking the large grid chooses a bit of the step it shows; Clear puts every light out.
    ClickBit(lab.Find<BitGridWidget>(QStringLiteral("stepGrid")), 5);
    QCOMPARE(lab.Find<BitGridWidget>(QStringLiteral("stepGrid"))->Grid().chosen,
             std::uint64_t{1} << 5);
    Click(lab.Find<QPushButton>(QStringLiteral("clearSelection")),
          lab.Find<QPushButton>(QStringLiteral("clearSelection"))->rect().center());
    for (const StateGrid& grid : window.Session().Grids()) {
        QCOMPARE(grid.lit | grid.chosen, std::uint64_t{0});
    }
}

void LabWindowTest::flippingABitShowsTheDifferences_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<int>("index");
    QTest::addColumn<jiami::TraceDirection>("direction");
    QTest::addColumn<int>("bit");
    QTest::newRow("bit 0, 4 rounds") << "7878787878787878" << 0 << TraceDirection::Encrypt << 0;
    QTest::newRow("bit 63 of all ones, 10 rounds")
        << "ffffffffffffffff" << 5 << TraceDirection::Encrypt << 63;
    QTest::newRow("bit 30, 1 round of 2 decrypting")
        << "0123456789abcdef" << 1 << TraceDirection::Decrypt << 30;
}

void LabWindowTest::flippingABitShowsTheDifferences() {
    QFETCH(QString, hex);
    QFETCH(int, index);
    QFETCH(jiami::TraceDirection, direction);
    QFETCH(int, bit);
    Lab lab(CipherKey{});
    lab.Open();
    lab.SetHex(hex, index, direction);
    lab.Find<QTabWidget>(QStringLiteral("views"))->setCurrentIndex(3);
    const auto* view = lab.Find<AvalancheView>(QStringLiteral("avalancheView"));
    QVERIFY(view->Avalanche() == nullptr);

    ClickBit(lab.Find<BitGridWidget>(QStringLiteral("flipGrid")), bit);
    QVERIFY(view->Avalanche() != nullptr);
    // Both traces from the analysis, the second from the input with the bit flipped by hand.
    const auto key = BuildKeyTables(CipherKey{});
    const Block in = *ParseBlockHex(hex.toStdString());
    const BlockTrace original = TraceBlock(*key, in, static_cast<std::uint64_t>(index), direction);
    const BlockTrace flipped =
        TraceBlock(*key, WordBlock(BlockWord(in) ^ (std::uint64_t{1} << bit)),
                   static_cast<std::uint64_t>(index), direction);
    const ChartModel& chart = lab.Find<ChartWidget>(QStringLiteral("differenceChart"))->Model();
    QVERIFY(!chart.series.empty());
    const std::vector<QPointF>& bars = chart.series.front().points;
    QCOMPARE(bars.size(), original.steps.size());
    for (std::size_t s = 0; s < original.steps.size(); ++s) {
        const StateGrid& grid =
            lab.Find<BitGridWidget>(QStringLiteral("differenceGrid%1").arg(s))->Grid();
        const std::uint64_t differ =
            BlockWord(original.steps[s].block) ^ BlockWord(flipped.steps[s].block);
        QVERIFY(grid.block == flipped.steps[s].block);
        QCOMPARE(grid.lit, differ);
        QCOMPARE(bars[s], QPointF(static_cast<double>(s), std::popcount(differ)));
    }
    QCOMPARE(lab.Find<BitGridWidget>(QStringLiteral("differenceGrid0"))->Grid().lit,
             std::uint64_t{1} << bit);
    // Another block keeps the flipped bit and redraws the differences for it.
    lab.SetHex(QStringLiteral("0000000000000000"), index, direction);
    QCOMPARE(view->Avalanche()->bit, bit);
    QVERIFY(view->Avalanche()->original.steps.front().block == Block{});
}

void LabWindowTest::cancelledMeasurementLeavesTheWindowWorking_data() {
    QTest::addColumn<bool>("waitForProgress");
    QTest::addColumn<bool>("closeInstead");
    QTest::addColumn<bool>("changeKey");
    QTest::newRow("cancelled at once") << false << false << false;
    QTest::newRow("cancelled after some progress") << true << false << false;
    QTest::newRow("window closed while measuring") << true << true << false;
    QTest::newRow("key changed while measuring") << true << false << true;
}

void LabWindowTest::cancelledMeasurementLeavesTheWindowWorking() {
    QFETCH(bool, waitForProgress);
    QFETCH(bool, closeInstead);
    QFETCH(bool, changeKey);
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    lab.Find<QTabWidget>(QStringLiteral("views"))->setCurrentIndex(3);
    lab.Find<QTabWidget>(QStringLiteral("avalancheTabs"))->setCurrentIndex(1);
    auto* samples = lab.Find<QSpinBox>(QStringLiteral("samples"));
    auto* start = lab.Find<QPushButton>(QStringLiteral("startAggregate"));
    auto* cancel = lab.Find<QPushButton>(QStringLiteral("cancelAggregate"));
    auto* progress = lab.Find<QProgressBar>(QStringLiteral("aggregateProgress"));
    samples->setValue(samples->maximum());  // far more than any test waits for
    const auto* avalanche = lab.Find<AvalancheView>(QStringLiteral("avalancheView"));

    Click(start, start->rect().center());
    QVERIFY(avalanche->Measuring());
    QVERIFY(!start->isEnabled());
    QVERIFY(cancel->isEnabled());
    if (waitForProgress) {
        QTRY_VERIFY_WITH_TIMEOUT(progress->value() > 0, 20000);
    }
    // The window answers while the measurement runs: the step control still steps.
    lab.Find<QTabWidget>(QStringLiteral("views"))->setCurrentIndex(0);
    auto* next = lab.Find<QPushButton>(QStringLiteral("next"));
    Click(next, next->rect().center());
    QCOMPARE(window.Session().Step(), 1);
    QVERIFY(avalanche->Measuring());
    if (closeInstead) {
        lab.Close();  // cancels and waits for the threads; nothing is left running
        return;
    }

    if (changeKey) {
        // The old key's partial result must not be shown as the new key's.
        TryKey(lab, QStringLiteral("5"), QStringLiteral("1234567"));
    } else {
        Click(cancel, cancel->rect().center());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!avalanche->Measuring(), 20000);
    QVERIFY(avalanche->Measured().cancelled);
    // A cancelled run shows what it measured, unless that was for another key.
    QCOMPARE(lab.Find<HeatMapWidget>(QStringLiteral("heatMap"))->HasMatrix(),
             !changeKey && avalanche->Measured().samples > 0);
    QVERIFY(avalanche->Measured().samples < static_cast<std::uint64_t>(samples->maximum()));
    QVERIFY(start->isEnabled());
    QVERIFY(!cancel->isEnabled());
    QVERIFY(
        lab.Find<QLabel>(QStringLiteral("aggregateInfo"))->text().contains(QStringLiteral("取消")));

    // A measurement after the cancelled one runs to its end.
    samples->setValue(20000);
    Click(start, start->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(!avalanche->Measuring(), 60000);
    const AvalancheStatistics& result = avalanche->Measured();
    QVERIFY(!result.cancelled);
    QCOMPARE(result.samples, std::uint64_t{20000});
    QCOMPARE(progress->value(), progress->maximum());
    auto* heatMap = lab.Find<HeatMapWidget>(QStringLiteral("heatMap"));
    QVERIFY(heatMap->HasMatrix());
    QCOMPARE(heatMap->Matrix()[3][17], result.SacProbability(3, 17));
    // The matrix's caption is read whole in the window as it opens, not cut at the map's edge.
    const QRect caption = heatMap->CaptionRect();
    const QRect needed =
        heatMap->fontMetrics().boundingRect(caption, heatMap->CaptionFlags(), heatMap->Caption());
    QVERIFY2(caption.contains(needed), qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                                      .arg(needed.width())
                                                      .arg(needed.height())
                                                      .arg(caption.width())
                                                      .arg(caption.height())));
    const ChartModel& means = lab.Find<ChartWidget>(QStringLiteral("meanChart"))->Model();
    QVERIFY(!means.series.empty());
    QCOMPARE(means.series.front().points.size(), std::size_t{MaxRoundCount});
    for (int r = 0; r < MaxRoundCount; ++r) {
        QCOMPARE(means.series.front().points[static_cast<std::size_t>(r)],
                 QPointF(r + 1, result.byRounds[static_cast<std::size_t>(r)].meanChangedBits));
    }
}

void LabWindowTest::sessionKeyLeavesTheFileCommandsKey_data() {
    QTest::addColumn<quint32>("settingsSeed");
    QTest::addColumn<QString>("settingsSchedule");
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("schedule");
    QTest::newRow("default settings, another key") << 0u << "3141592"
                                                   << "12345"
                                                   << "2718281";
    QTest::newRow("own settings, the default key tried") << 123456789u << "0123456"
                                                         << "0"
                                                         << "3141592";
    QTest::newRow("own settings, the largest seed") << 987654321u << "9999999"
                                                    << "4294967295"
                                                    << "0000000";
}

void LabWindowTest::sessionKeyLeavesTheFileCommandsKey() {
    QFETCH(quint32, settingsSeed);
    QFETCH(QString, settingsSchedule);
    QFETCH(QString, seed);
    QFETCH(QString, schedule);
    const CipherKey settingsKey = Key(settingsSeed, settingsSchedule.toLatin1().constData());
    const CipherKey sessionKey =
        Key(static_cast<std::uint32_t>(seed.toULong()), schedule.toLatin1().constData());
    Lab lab(settingsKey);
    // The file commands' key: the tables start-up builds from the settings, as the window
    // builds them; and the process-wide tables, which the single-block functions read.
    TextBuffer buffer;
    std::shared_ptr<const KeyTables> commandsKey;
    StartupPreparation(buffer, lab.Drive(), settingsKey, commandsKey);
    QVERIFY(commandsKey != nullptr);
    BuildCipherTables(settingsKey);
    const CipherTables processTables = Tables;
    LabWindow& window = lab.Open();
    lab.SetHex(QStringLiteral("1122334455667788"), 4, TraceDirection::Encrypt);

    // The settings' seed is never shown, nor put in the copied trace.
    const QString seedText = QString::number(settingsSeed);
    if (settingsSeed > 100) {
        for (const QString& text : ShownTexts(window)) {
            QVERIFY2(!text.contains(seedText), qPrintable(text));
        }
    }

    TryKey(lab, seed, schedule);
    QVERIFY(window.Session().Key().UsingSessionKey());
    const Block in = *ParseBlockHex("1122334455667788");
    QVERIFY(window.Session().Trace().Result() ==
            TraceBlock(*BuildKeyTables(sessionKey), in, 4, TraceDirection::Encrypt).Result());

    // Encrypt, run now, uses the settings' key: its yf.txt is the settings' key's ciphertext.
    EncryptCommand(buffer, lab.Drive(), *commandsKey);
    const std::string plain = test::ReadFile(lab.Drive() / PlaintextFileName);
    std::string expected(plain.size(), '\0');
    EncryptBlocks(*BuildKeyTables(settingsKey), reinterpret_cast<const std::uint8_t*>(plain.data()),
                  reinterpret_cast<std::uint8_t*>(expected.data()), plain.size() / BlockSize, 0);
    QVERIFY(test::ReadFile(lab.Drive() / CiphertextFileName) == expected);
    QVERIFY(std::memcmp(&processTables, &Tables, sizeof Tables) == 0);
    // Nothing was saved: the settings file is as written, and alone in its folder.
    QCOMPARE(test::ReadFile(lab.SettingsFile()), lab.SettingsText());
    QCOMPARE(test::Names(lab.SettingsFile().parent_path()), std::vector<std::string>{"jiami.conf"});

    Click(lab.Find<QPushButton>(QStringLiteral("settingsKey")),
          lab.Find<QPushButton>(QStringLiteral("settingsKey"))->rect().center());
    QVERIFY(!window.Session().Key().UsingSessionKey());
    QVERIFY(window.Session().Trace().Result() ==
            TraceBlock(*BuildKeyTables(settingsKey), in, 4, TraceDirection::Encrypt).Result());
    // The session's key is gone from its fields too.
    QVERIFY(lab.Find<QLineEdit>(QStringLiteral("seed"))->text().isEmpty());
    QVERIFY(lab.Find<QLineEdit>(QStringLiteral("schedule"))->text().isEmpty());

    // A key that is not one is refused, naming what is expected; the key stays.
    TryKey(lab, QStringLiteral("4294967296"), schedule);
    QVERIFY(!window.Session().Key().UsingSessionKey());
    QVERIFY(ShownTexts(window).join(u'\n').contains(QStringLiteral("4294967295")));
}

void LabWindowTest::exportsTheViewAndCopiesTheTrace() {
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    lab.SetHex(QStringLiteral("0123456789abcdef"), 1, TraceDirection::Encrypt);
    auto* views = lab.Find<QTabWidget>(QStringLiteral("views"));
    for (int view = 0; view < views->count(); ++view) {
        views->setCurrentIndex(view);
        const QString file = QString::fromStdString((lab.Drive() / "view.png").string());
        QVERIFY(window.ExportCurrentView(file));
        const QImage image(file);
        // The whole view as it is drawn, with a caption below it.
        auto* page = views->currentWidget()->findChild<LabView*>();
        QVERIFY(page != nullptr);
        const QImage shown = page->grab().toImage().convertToFormat(image.format());
        QCOMPARE(image.width(), shown.width());
        QVERIFY(image.height() > shown.height());
        QCOMPARE(image.copy(0, 0, shown.width(), shown.height()), shown);
    }
    window.findChild<QAction*>(QStringLiteral("copyTrace"))->trigger();
    const QString text = QGuiApplication::clipboard()->text();
    for (const TraceStep& step : window.Session().Trace().steps) {
        QVERIFY(text.contains(QString::fromStdString(BlockHex(step.block))));
    }
    QVERIFY(text.startsWith(QStringLiteral("block 1, encrypt, 2 rounds (schedule digit 1)")));
    // With every view built, the window still fits a 1280x800 screen with its frame and panel.
    const QSize least = window.minimumSizeHint();
    QVERIFY2(least.width() <= 1280 && least.height() <= 760,
             qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
}

void LabWindowTest::patternsCountRepeatedCiphertext_data() {
    QTest::addColumn<QByteArray>("bytes");  // empty: the built-in picture
    QTest::addColumn<int>("repeated");      // -1: as the analysis counts them
    // Fourteen equal blocks under the schedule 3141592 get 4, 2, 5, 2, 6, 10, 3, 4, 2, 5, 2,
    // 6, 10, 3 rounds: six round counts, so eight blocks repeat an earlier ciphertext block.
    QTest::newRow("fourteen equal blocks") << QByteArray(14 * 8, 'A') << 8;
    QTest::newRow("a tail of three bytes stays out") << QByteArray(14 * 8 + 3, 'A') << 8;
    QTest::newRow("the built-in picture") << QByteArray() << -1;
    // Past 1 MiB the work goes to a thread of its own: 131073 equal blocks, six round counts.
    QTest::newRow("a large file, counted in the background")
        << QByteArray((1 << 20) + 8, 'A') << 131073 - 6;
}

void LabWindowTest::patternsCountRepeatedCiphertext() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, repeated);
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    lab.Find<QTabWidget>(QStringLiteral("views"))->setCurrentIndex(4);
    if (!bytes.isEmpty()) {
        test::WriteFile(lab.Drive() / "picture.bin", bytes.toStdString());
        QVERIFY(window.ShowPatternsOf(lab.Drive() / "picture.bin"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(lab.Find<QLabel>(QStringLiteral("patternInfo"))
                                 ->text()
                                 .contains(QStringLiteral("repeated ciphertext blocks")),
                             30000);
    auto* width = lab.Find<QSpinBox>(QStringLiteral("pictureWidth"));
    width->setValue(16);
    const QImage plain = lab.Find<BytePictureWidget>(QStringLiteral("plainPicture"))->Picture();
    const QImage cipher = lab.Find<BytePictureWidget>(QStringLiteral("cipherPicture"))->Picture();
    QCOMPARE(cipher.width(), 16);
    // The pictures hold the bytes and their encryption, block i with index i.
    std::string in;
    for (int y = 0; y < plain.height(); ++y) {
        in.append(reinterpret_cast<const char*>(plain.constScanLine(y)), 16);
    }
    if (!bytes.isEmpty()) {
        QCOMPARE(QByteArray::fromStdString(in.substr(0, bytes.size())), bytes);
    }
    const std::size_t blocks = (bytes.isEmpty() ? in.size() : bytes.size()) / BlockSize;
    std::string expected(blocks * BlockSize, '\0');
    EncryptBlocks(*BuildKeyTables(CipherKey{}), reinterpret_cast<const std::uint8_t*>(in.data()),
                  reinterpret_cast<std::uint8_t*>(expected.data()), blocks, 0);
    std::string out;
    for (int y = 0; y < cipher.height(); ++y) {
        out.append(reinterpret_cast<const char*>(cipher.constScanLine(y)), 16);
    }
    QVERIFY(out.substr(0, expected.size()) == expected);
    if (repeated < 0) {
        repeated = static_cast<int>(
            FindBlockPatterns(reinterpret_cast<const std::uint8_t*>(expected.data()),
                              expected.size())
                .repeatedBlocks);
        QVERIFY(repeated > 100);  // the flat sky and ground show through
    }
    QVERIFY2(lab.Find<QLabel>(QStringLiteral("patternInfo"))
                 ->text()
                 .contains(QStringLiteral("repeated ciphertext blocks: %1 ").arg(repeated)),
             qPrintable(lab.Find<QLabel>(QStringLiteral("patternInfo"))->text()));
}

void LabWindowTest::sessionKeyText_data() {
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<bool>("valid");
    QTest::newRow("smallest") << "0"
                              << "0000000" << true;
    QTest::newRow("largest seed") << "4294967295"
                                  << "9999999" << true;
    QTest::newRow("seed past 32 bits") << "4294967296"
                                       << "3141592" << false;
    QTest::newRow("negative seed") << "-1"
                                   << "3141592" << false;
    QTest::newRow("empty seed") << ""
                                << "3141592" << false;
    QTest::newRow("seed with a letter") << "12a"
                                        << "3141592" << false;
    QTest::newRow("six digits") << "1"
                                << "314159" << false;
    QTest::newRow("eight digits") << "1"
                                  << "31415926" << false;
    QTest::newRow("a letter in the schedule") << "1"
                                              << "31415a2" << false;
}

void LabWindowTest::sessionKeyText() {
    QFETCH(QString, seed);
    QFETCH(QString, schedule);
    QFETCH(bool, valid);
    std::string error;
    const std::optional<CipherKey> key =
        ParseSessionKey(seed.toStdString(), schedule.toStdString(), error);
    QCOMPARE(key.has_value(), valid);
    QCOMPARE(error.empty(), valid);
    if (valid) {
        QCOMPARE(key->seed, static_cast<std::uint32_t>(seed.toULongLong()));
        QCOMPARE(ScheduleText(*key), schedule);
    }
}

void LabWindowTest::invalidSettingsNoticeKeepsItsLineBreak() {
    // The notice breaks its line before the settings' message: a line break, not the escape
    // "\n" that a control character in a file name becomes.
    Lab lab(Key(77, "1111111"), "colour=blue\n");
    lab.Open();
    QTRY_COMPARE(lab.errors.size(), 1);
    const QString& notice = lab.errors.front();
    QVERIFY2(notice.contains(QStringLiteral("stands in):\n")), qPrintable(notice));
    QVERIFY2(!notice.contains(QStringLiteral("\\n")), qPrintable(notice));
}

void LabWindowTest::invalidSettingsAreShownAndNamed() {
    // An unknown key in the settings is an error: the lab says so and names the built-in key
    // it shows instead, rather than pass it off as the settings' key.
    Lab lab(Key(77, "1111111"), "colour=blue\n");
    LabWindow& window = lab.Open();
    QTRY_COMPARE(lab.errors.size(), 1);
    QVERIFY2(lab.errors.front().contains(QStringLiteral("jiami.conf")),
             qPrintable(lab.errors.front()));
    QVERIFY2(lab.errors.front().startsWith(QStringLiteral("设置无效")),
             qPrintable(lab.errors.front()));
    QVERIFY(!window.Session().Key().HasSettingsKey());
    QVERIFY(lab.Find<QLabel>(QStringLiteral("keyLabel"))
                ->text()
                .contains(QStringLiteral("built-in key")));
    lab.SetHex(QStringLiteral("0123456789abcdef"), 0, TraceDirection::Encrypt);
    QVERIFY(window.Session().Trace().Result() == TraceBlock(*BuildKeyTables(CipherKey{}),
                                                            *ParseBlockHex("0123456789abcdef"), 0,
                                                            TraceDirection::Encrypt)
                                                     .Result());
}

void LabWindowTest::exportErrorsAreShown() {
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    const QString missing =
        QString::fromStdString((lab.Drive() / "no such folder" / "v.png").string());
    QVERIFY(!window.ExportCurrentView(missing));
    QCOMPARE(lab.errors.size(), 1);
    QVERIFY(lab.errors.front().contains(missing));
    QVERIFY(!window.ShowPatternsOf(lab.Drive() / "no such file"));
    QCOMPARE(lab.errors.size(), 2);
    QVERIFY2(lab.errors.back().contains(QStringLiteral("File not found")),
             qPrintable(lab.errors.back()));
}

void LabWindowTest::blockInputErrorsAreShown_data() {
    QTest::addColumn<int>("source");       // 0 hex, 1 text, 2 file (xf.txt in the drive folder)
    QTest::addColumn<QString>("input");    // typed, or the file's bytes (UTF-8 here)
    QTest::addColumn<bool>("fileExists");  // for the file source
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("odd hex") << 0 << "787878787" << false << QStringList{"16 hex digits"};
    QTest::newRow("nine bytes of text") << 1 << "abcdefghi" << false << QStringList{"9 bytes"};
    QTest::newRow("an emoji") << 1 << QString::fromUtf8("a\U0001F600") << false
                              << QStringList{"GBK"};
    QTest::newRow("missing file") << 2 << "" << false << QStringList{"xf.txt", "File not found"};
    QTest::newRow("empty file") << 2 << "" << true << QStringList{"no whole block"};
    QTest::newRow("three bytes") << 2 << "abc" << true << QStringList{"no whole block"};
}

// Input that gives no block says why next to it and leaves the block shown as it was.
void LabWindowTest::blockInputErrorsAreShown() {
    QFETCH(int, source);
    QFETCH(QString, input);
    QFETCH(bool, fileExists);
    QFETCH(QStringList, shown);
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    const Block before = window.Session().Trace().steps.front().block;
    if (fileExists) {
        test::WriteFile(lab.Drive() / PlaintextFileName, input.toStdString());
    }
    lab.Find<QComboBox>(QStringLiteral("source"))->setCurrentIndex(source);
    if (source < 2) {
        lab.Find<QLineEdit>(QStringLiteral("blockInput"))->setText(input);
    }
    const QString error = lab.Find<QLabel>(QStringLiteral("inputError"))->text();
    for (const QString& part : shown) {
        QVERIFY2(error.contains(part), qPrintable(error));
    }
    QVERIFY(window.Session().Trace().steps.front().block == before);
    QVERIFY(lab.errors.isEmpty());
}

void LabWindowTest::hexBlockShownAsTextStaysTheSame_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typable");  // false: said so beside the input
    QTest::newRow("padded Latin") << "6162632020202020"
                                  << "abc" << true;
    QTest::newRow("leading spaces") << "2020616220202020"
                                    << "  ab" << true;
    QTest::newRow("GBK") << "b4bac3dfb2bbbef5" << QString::fromUtf8("春眠不觉") << true;
    QTest::newRow("all spaces") << "2020202020202020"
                                << "" << true;
    QTest::newRow("a control byte") << "6162012020202020" << QString::fromUtf8("ab·") << false;
    QTest::newRow("a byte GBK cannot decode")
        << "61ff636465666768" << QString::fromUtf8("a·cdefgh") << false;
}

// Switching the source from hex to text shows the block as text without changing it.
void LabWindowTest::hexBlockShownAsTextStaysTheSame() {
    QFETCH(QString, hex);
    QFETCH(QString, text);
    QFETCH(bool, typable);
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    lab.SetHex(hex, 0, TraceDirection::Encrypt);
    lab.Find<QComboBox>(QStringLiteral("source"))->setCurrentIndex(1);
    QCOMPARE(lab.Find<QLineEdit>(QStringLiteral("blockInput"))->text(), text);
    QCOMPARE(QString::fromStdString(BlockHex(window.Session().Trace().steps.front().block)), hex);
    QCOMPARE(lab.Find<QLabel>(QStringLiteral("inputError"))->text().isEmpty(), typable);
}

// jiami-lab --help is read on a terminal and made into the man page.
void LabWindowTest::helpFitsEightyColumns() {
    const char* argv[] = {"jiami-lab", "--help"};
    std::ostringstream out;
    std::ostringstream err;
    QCOMPARE(jiami::HandleLabArguments(2, argv, out, err).value_or(-1), 0);
    for (const QString& line : QString::fromStdString(out.str()).split(QLatin1Char('\n'))) {
        int columns = 0;
        for (const char32_t c : line.toUcs4()) {
            columns += c >= 0x2E80 ? 2 : 1;
        }
        QVERIFY2(columns <= 80, qPrintable(line));
    }
}

// The window comes back where it was, as large as it was, on the view it showed; its state file
// is a file of its own, which never holds the key, and the settings stay as they were.
void LabWindowTest::windowStateIsRestored() {
    Lab lab(Key(123456789, "2718281"));
    {
        LabWindow& window = lab.Open();
        window.setGeometry(QRect(40, 60, 1100, 700));
        lab.Find<QTabWidget>(QStringLiteral("views"))->setCurrentIndex(2);
        lab.CloseWindow();
    }
    QVERIFY(std::filesystem::is_regular_file(lab.StateFile()));
    const std::string state = test::ReadFile(lab.StateFile());
    QVERIFY(state.find("123456789") == std::string::npos);
    QVERIFY(state.find("2718281") == std::string::npos);
    QCOMPARE(test::ReadFile(lab.SettingsFile()), lab.SettingsText());

    // The view by its id, which a view added later leaves as it is.
    QVERIFY(state.find("view=permutation") != std::string::npos);

    LabWindow& window = lab.Open();
    QCOMPARE(window.geometry(), QRect(40, 60, 1100, 700));
    QCOMPARE(lab.Find<QTabWidget>(QStringLiteral("views"))->currentIndex(), 2);
    QVERIFY(lab.Find<QTabWidget>(QStringLiteral("views"))->currentWidget()->findChild<LabView*>());

    // An older file names the view by its place.
    lab.Close();
    test::WriteFile(lab.StateFile(), "[window]\nview=4\n");
    lab.Open();
    QCOMPARE(lab.Find<QTabWidget>(QStringLiteral("views"))->currentIndex(), 4);
}

// Run on a 1280x1024 screen at 96 and at 192 dots per inch: the window, frame and all, fits
// the screen, as the main window does; a view larger than its room scrolls.
void LabWindowTest::windowFitsTheScreen() {
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY2(window.frameGeometry().width() <= screen.width() &&
                 window.frameGeometry().height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())
                            .arg(screen.width())
                            .arg(screen.height())));
}

// Every block of a file past the first 4096 is listed and chosen, by the list or by its index;
// the input field shows the chosen block.
void LabWindowTest::everyBlockOfALargeFileIsReachable() {
    Lab lab(CipherKey{});
    constexpr int Blocks = 5000;
    std::string file;
    for (std::uint64_t i = 0; i < Blocks; ++i) {
        for (int b = 7; b >= 0; --b) {
            file += static_cast<char>((i >> (8 * b)) & 0xff);  // block i holds i, big-endian
        }
    }
    test::WriteFile(lab.Drive() / PlaintextFileName, file + "tail");
    LabWindow& window = lab.Open();
    Click(lab.Find<QPushButton>(QStringLiteral("xfButton")),
          lab.Find<QPushButton>(QStringLiteral("xfButton"))->rect().center());
    auto* list = lab.Find<QListView>(QStringLiteral("blockList"));
    QCOMPARE(list->model()->rowCount(), Blocks);
    auto* index = lab.Find<BlockIndexBox>(QStringLiteral("blockIndex"));
    const auto expect = [&](std::uint64_t i) {
        QCOMPARE(window.Session().Index(), i);
        QCOMPARE(QString::fromStdString(BlockHex(window.Session().CurrentBlock())),
                 QStringLiteral("%1").arg(i, 16, 16, QChar(u'0')));
        QCOMPARE(lab.Find<QLineEdit>(QStringLiteral("blockInput"))->text(),
                 QStringLiteral("%1").arg(i, 16, 16, QChar(u'0')));
    };
    list->setCurrentIndex(list->model()->index(4500, 0));
    expect(4500);
    QVERIFY(list->model()->index(4999, 0).data().toString().contains(QStringLiteral("4999")));
    index->SetValue(Blocks - 1);
    expect(Blocks - 1);
    QCOMPARE(list->currentIndex().row(), Blocks - 1);
    index->SetValue(Blocks);  // one past the last: said, and the block stays
    QVERIFY(lab.Find<QLabel>(QStringLiteral("inputError"))
                ->text()
                .contains(QStringLiteral("5000 blocks")));
    QCOMPARE(QString::fromStdString(BlockHex(window.Session().CurrentBlock())),
             QStringLiteral("%1").arg(Blocks - 1, 16, 16, QChar(u'0')));
}

void LabWindowTest::oneLearnerActionIsOneTrace_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("a click on a row of the block list") << "row";
    QTest::newRow("a new index in file mode") << "index";
    QTest::newRow("a new index of a typed block") << "hex index";
    QTest::newRow("another file") << "file";
}

// The block, its index and the direction a learner's action changes are traced once, together:
// a view drawn between two traces would show a block beside another block's index.
void LabWindowTest::oneLearnerActionIsOneTrace() {
    QFETCH(QString, action);
    Lab lab(CipherKey{});
    std::string bytes;
    for (int i = 0; i < 40; ++i) {
        bytes += std::string(8, static_cast<char>('a' + i % 26));
    }
    test::WriteFile(lab.Drive() / PlaintextFileName, bytes);
    test::WriteFile(lab.Drive() / CiphertextFileName, bytes.substr(0, 80));
    LabWindow& window = lab.Open();
    auto* xf = lab.Find<QPushButton>(QStringLiteral("xfButton"));
    if (action != u"hex index") {
        Click(xf, xf->rect().center());
        lab.Find<BlockIndexBox>(QStringLiteral("blockIndex"))->SetValue(5);
    }
    QSignalSpy traced(&window.Session(), &LabSession::TraceChanged);
    std::uint64_t index = 0;
    if (action == u"row") {
        auto* list = lab.Find<QListView>(QStringLiteral("blockList"));
        list->scrollTo(list->model()->index(3, 0));
        Click(list->viewport(), list->visualRect(list->model()->index(3, 0)).center());
        index = 3;
    } else if (action == u"file") {
        auto* yf = lab.Find<QPushButton>(QStringLiteral("yfButton"));
        Click(yf, yf->rect().center());
        QCOMPARE(window.Session().Direction(), TraceDirection::Decrypt);
    } else {
        lab.Find<BlockIndexBox>(QStringLiteral("blockIndex"))->SetValue(12);
        index = 12;
    }
    QCOMPARE(traced.size(), 1);
    QCOMPARE(window.Session().Index(), index);
    QCOMPARE(window.Session().Trace().blockIndex, index);
    if (action != u"hex index") {
        QCOMPARE(window.Session().CurrentBlock()[0], static_cast<std::uint8_t>('a' + index % 26));
    }
}

// A long index, a long file name or an error wraps in the left column: the column and the views
// beside it stay where they were.
void LabWindowTest::leftColumnKeepsItsWidth() {
    Lab lab(Key(2654435769u, "7051938"));
    LabWindow& window = lab.Open();
    auto* left = lab.Find<QWidget>(QStringLiteral("leftColumn"));
    auto* views = lab.Find<QTabWidget>(QStringLiteral("views"));
    const int width = left->width();
    const int viewsAt = views->mapTo(&window, QPoint(0, 0)).x();
    lab.Find<BlockIndexBox>(QStringLiteral("blockIndex"))->SetValue(18446744073709551615u);
    lab.Find<QLineEdit>(QStringLiteral("blockInput"))->setText(QStringLiteral("not hex at all"));
    QCoreApplication::processEvents();
    QCOMPARE(left->width(), width);
    QCOMPARE(views->mapTo(&window, QPoint(0, 0)).x(), viewsAt);
    for (const QString& name : {QStringLiteral("rounds"), QStringLiteral("inputError")}) {
        auto* label = lab.Find<QLabel>(name);
        QVERIFY2(!label->text().isEmpty(), qPrintable(name));
        // Whole: as high as its wrapped text needs, and within the column.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(name));
        QVERIFY2(label->mapTo(left, QPoint(label->width(), 0)).x() <= left->width(),
                 qPrintable(name));
    }
    QVERIFY(lab.Find<QLabel>(QStringLiteral("rounds"))
                ->text()
                .contains(QStringLiteral("18446744073709551615")));
}

void LabWindowTest::everyTabIsReachable_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("strip");
    // The window's views, and the strips of pages inside a view.
    const struct {
        const char* view;
        const char* strip;
    } strips[] = {
        {"rounds", "views"},
        {"tables", "breakingPages"},
        {"avalanche", "avalancheTabs"},
        {"attack", "attackTabs"},
    };
    for (QSize size : {QSize(1240, 760), QSize(1280, 800)}) {
        for (const auto& strip : strips) {
            QTest::newRow(QStringLiteral("%1x%2, %3")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(QLatin1String(strip.strip))
                              .toUtf8())
                << size << QString::fromLatin1(strip.view) << QString::fromLatin1(strip.strip);
        }
    }
}

// Every tab of every strip shows whole in its tab bar, with no scroll arrows, and the window's
// actions are in its menus with their shortcuts.
void LabWindowTest::everyTabIsReachable() {
    QFETCH(QSize, size);
    QFETCH(QString, view);
    QFETCH(QString, strip);
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    window.resize(size);
    lab.ShowView(view);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    auto* tabs = lab.Find<QTabWidget>(strip);
    QTabBar* bar = tabs->tabBar();
    // Whichever page is on show: a wide page must not squeeze the strip into arrows.
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
        QVERIFY(bar->isVisible());
        for (int tab = 0; tab < tabs->count(); ++tab) {
            QVERIFY2(
                bar->rect().contains(bar->tabRect(tab)),
                qPrintable(
                    QStringLiteral("%1, on page %2").arg(tabs->tabText(tab), tabs->tabText(page))));
        }
        for (const QToolButton* arrow : bar->findChildren<QToolButton*>()) {
            QVERIFY2(!arrow->isVisible(), qPrintable(tabs->tabText(page)));
        }
    }
    tabs->setCurrentIndex(0);
    const struct {
        const char* name;
        QKeySequence shortcut;
    } actions[] = {
        {"openAction", QKeySequence::Open},
        {"exportAction", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"copyTrace", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {"quitAction", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"tourAction", QKeySequence(Qt::Key_F1)},
        {"shortcutsAction", QKeySequence()},
        {"aboutAction", QKeySequence()},
    };
    QList<QAction*> inMenus;
    for (QAction* menu : window.menuBar()->actions()) {
        inMenus += menu->menu()->actions();
    }
    for (const auto& action : actions) {
        auto* found = window.findChild<QAction*>(QString::fromLatin1(action.name));
        QVERIFY2(found != nullptr && inMenus.contains(found), action.name);
        QCOMPARE(found->shortcut(), action.shortcut);
    }
}

void LabWindowTest::shortcutsWorkFromAnyField_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("the block's field") << "blockInput";
    QTest::newRow("the index") << "blockIndex";
    QTest::newRow("the direction") << "direction";
}

// The window starts in the block panel; Ctrl+Tab, Ctrl+Shift+C and Ctrl+Q reach the window from
// whichever field has the focus.
void LabWindowTest::shortcutsWorkFromAnyField() {
    QFETCH(QString, field);
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), lab.Find<QWidget>(QStringLiteral("blockInput")));
    auto* views = lab.Find<QTabWidget>(QStringLiteral("views"));
    QWidget* focus = lab.Find<QWidget>(field);
    if (auto* box = qobject_cast<QAbstractSpinBox*>(focus)) {
        focus = box->findChild<QLineEdit*>();
    }
    focus->setFocus();
    QTRY_VERIFY(focus->hasFocus());
    QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(views->currentIndex(), 1);
    QTest::keyClick(focus, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(views->currentIndex(), 0);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString::fromStdString(TraceReport(window.Session().Trace())));
    QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!window.isVisible());
}

// What a screen reader finds in every view, with every panel open: a name for each field Tab
// reaches, and each drawn widget reachable by Tab, with a role that says what it is (never a
// filler, the role a plain widget gets) and its text.
void LabWindowTest::screenReadersReadEveryFieldAndPicture() {
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    Click(lab.Find<QPushButton>(QStringLiteral("anotherKey")),
          lab.Find<QPushButton>(QStringLiteral("anotherKey"))->rect().center());
    window.ToggleTour();
    const QStringList drawnKinds = {"jiami::BitGridWidget",   "jiami::NetworkWidget",
                                    "jiami::SboxTableWidget", "jiami::WireWidget",
                                    "jiami::HeatMapWidget",   "jiami::BytePictureWidget",
                                    "jiami::ChartWidget",     "jiami::ColourLegend"};
    QStringList faults;
    QSet<QString> drawnSeen;
    const auto check = [&](const QString& where) {
        QCoreApplication::processEvents();
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (!widget->isVisible()) {
                continue;
            }
            const QString kind = QString::fromLatin1(widget->metaObject()->className());
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            const QString what = QStringLiteral("%1: %2 %3").arg(where, kind, widget->objectName());
            if (face == nullptr) {
                faults << what + QStringLiteral(" has no accessible interface");
                continue;
            }
            const bool drawn = drawnKinds.contains(kind);
            const bool tabStop = (widget->focusPolicy() & Qt::TabFocus) != 0 &&
                                 widget->focusProxy() == nullptr &&
                                 qobject_cast<QTabBar*>(widget) == nullptr;
            if (drawn) {
                drawnSeen << kind;
                if (!tabStop) {
                    faults << what + QStringLiteral(" takes no focus");
                }
                const QAccessible::Role role = face->role();
                if (role == QAccessible::Client || role == QAccessible::NoRole) {
                    faults << what + QStringLiteral(" has role %1").arg(role);
                }
                if (face->text(QAccessible::Description).isEmpty()) {
                    faults << what + QStringLiteral(" tells nothing of what it shows");
                }
            }
            if ((tabStop || drawn) && face->text(QAccessible::Name).trimmed().isEmpty()) {
                faults << what + QStringLiteral(" has no name");
            }
        }
    };
    auto* views = lab.Find<QTabWidget>(QStringLiteral("views"));
    lab.Find<QComboBox>(QStringLiteral("source"))->setCurrentIndex(2);  // the file panel
    for (int view = 0; view < views->count(); ++view) {
        views->setCurrentIndex(view);
        QCoreApplication::processEvents();
        // The view's own tabs, each in turn; an attack's file panel shown.
        QList<QTabWidget*> inner = views->currentWidget()->findChildren<QTabWidget*>();
        if (auto* source =
                views->currentWidget()->findChild<QComboBox*>(QStringLiteral("attackSource"))) {
            source->setCurrentIndex(1);
        }
        if (inner.isEmpty()) {
            check(views->tabText(view));
        }
        for (QTabWidget* tabs : inner) {
            for (int page = 0; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                check(views->tabText(view) + u'/' + tabs->tabText(page));
            }
        }
    }
    for (const QString& fault : faults) {
        qWarning("%s", qPrintable(fault));  // every one, since the message below is cut short
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QCOMPARE(drawnSeen.size(), drawnKinds.size());
    // The S-box reads the entry of the inspected unit once: "S[4a] = 9c".
    lab.ShowView(QStringLiteral("network"));
    const QString entry = lab.Find<QWidget>(QStringLiteral("sboxTable"))->accessibleDescription();
    QVERIFY2(QRegularExpression(QStringLiteral("^S\\[[0-9a-f]{2}\\] = [0-9a-f]{2}$"))
                 .match(entry)
                 .hasMatch(),
             qPrintable(entry));
}

// 键盘快捷键 lists every action of the menus that has a shortcut, with it.
void LabWindowTest::shortcutsBoxListsTheMenus() {
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->close();
        }
    });
    window.findChild<QAction*>(QStringLiteral("shortcutsAction"))->trigger();
    for (const char* expected :
         {"Ctrl+O", "Ctrl+E", "Ctrl+Shift+C", "Ctrl+Q", "Ctrl+8", "Ctrl+Tab", "Ctrl+Shift+Tab",
          "F1", "Copy the trace", "破解 Attack", "Next view"}) {
        QVERIFY2(shown.contains(QString::fromUtf8(expected)), expected);
    }
}

void LabWindowTest::specialFilesNeverHoldTheWindow_data() {
    QTest::addColumn<QString>("place");  // xf, yf, patterns, export
    QTest::addColumn<bool>("device");    // a copy of the full device rather than a FIFO
    QTest::newRow("xf.txt is a FIFO") << "xf" << false;
    QTest::newRow("yf.txt is a FIFO") << "yf" << false;
    QTest::newRow("a FIFO opened in Patterns") << "patterns" << false;
    QTest::newRow("export onto a FIFO") << "export" << false;
    QTest::newRow("export onto a device") << "export" << true;
}

// The drive folder's files and whatever else the lab reads or writes must be regular files:
// anything else is refused at once, "File access denied" with the file's name, never waited on.
void LabWindowTest::specialFilesNeverHoldTheWindow() {
    QFETCH(QString, place);
    QFETCH(bool, device);
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    const std::filesystem::path file = lab.Drive() / (place == u"xf"   ? PlaintextFileName
                                                      : place == u"yf" ? CiphertextFileName
                                                                       : "special");
    if (device) {
        if (!test::MakeDeviceCopy(file, {1, 7})) {
            QSKIP("device nodes cannot be made here");
        }
    } else {
        QVERIFY(::mkfifo(file.c_str(), 0600) == 0);
    }
    FifoWatchdog watchdog(device ? lab.Drive() / "none" : file);
    QString error;
    if (place == u"xf" || place == u"yf") {
        const QString button = place + QStringLiteral("Button");
        Click(lab.Find<QPushButton>(button), lab.Find<QPushButton>(button)->rect().center());
        error = lab.Find<QLabel>(QStringLiteral("inputError"))->text();
    } else if (place == u"patterns") {
        QVERIFY(!window.ShowPatternsOf(file));
        error = lab.errors.value(0);
    } else {
        QVERIFY(!window.ExportCurrentView(QString::fromStdString(file.string())));
        error = lab.errors.value(0);
    }
    QVERIFY2(!watchdog.Stop(), "the window waited on the special file");
    QVERIFY2(error.contains(QStringLiteral("File access denied")), qPrintable(error));
    QVERIFY2(error.contains(QString::fromStdString(file.string())), qPrintable(error));
    // Left as it was: nothing replaced it, nothing beside it.
    struct stat st;
    QVERIFY(::lstat(file.c_str(), &st) == 0);
    QVERIFY(device ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
    QCOMPARE(test::Names(lab.Drive()).size(), std::size_t{1});
}

// A full disk (here a file size limit, EFBIG) ends the export with "Disk full" and leaves the
// old picture as it was, with no temporary file beside it; without the limit the same export
// replaces it.
void LabWindowTest::exportOntoAFullDiskLeavesTheOldFile() {
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    const std::filesystem::path file = lab.Drive() / "view.png";
    test::WriteFile(file, "the old picture");
    const QString name = QString::fromStdString(file.string());
    struct rlimit old;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    struct rlimit low = old;
    low.rlim_cur = 4096;  // far below any view's PNG
    // SIGXFSZ as a shell's `ulimit -f` leaves it, then the program's own start, as jiami-lab's
    // main makes it: were SIGXFSZ not ignored there, the export would end this process.
    std::signal(SIGXFSZ, SIG_DFL);
    StartProgram();
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &low) == 0);
    const bool exported = window.ExportCurrentView(name);
    ::setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(!exported);
    QCOMPARE(lab.errors.size(), 1);
    QCOMPARE(lab.errors.front(), name + QStringLiteral(": Disk full"));
    QCOMPARE(test::ReadFile(file), std::string("the old picture"));
    QCOMPARE(test::Names(lab.Drive()), std::vector<std::string>{"view.png"});

    QVERIFY(window.ExportCurrentView(name));
    QVERIFY(!QImage(name).isNull());
    QCOMPARE(test::Names(lab.Drive()), std::vector<std::string>{"view.png"});
}

// Ctrl+E exports whichever widget has the focus, a text field included (which would take it
// as the end of its line).
void LabWindowTest::ctrlEExportsFromATextField() {
    Lab lab(CipherKey{});
    LabWindow& window = lab.Open();
    auto* action = window.findChild<QAction*>(QStringLiteral("exportAction"));
    QSignalSpy triggered(action, &QAction::triggered);
    // The file dialog the action opens is closed as soon as it is up.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialog->close();
        }
    });
    closer.start(20);
    for (const QString& field : {QStringLiteral("blockInput"), QStringLiteral("seed")}) {
        if (field == u"seed") {
            Click(lab.Find<QPushButton>(QStringLiteral("anotherKey")),
                  lab.Find<QPushButton>(QStringLiteral("anotherKey"))->rect().center());
        }
        auto* edit = lab.Find<QLineEdit>(field);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        const int before = static_cast<int>(triggered.size());
        QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
        QTRY_COMPARE(static_cast<int>(triggered.size()), before + 1);
    }
    QVERIFY(lab.errors.isEmpty());
}

QTEST_MAIN(LabWindowTest)
#include "lab_window_test.moc"
