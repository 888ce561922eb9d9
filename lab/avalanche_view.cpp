// SPDX-License-Identifier: MIT
#include "lab/avalanche_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <bit>
#include <limits>

#include "lab/background_runner.h"
#include "lab/bit_grid_widget.h"
#include "lab/chart_widget.h"
#include "lab/heat_map_widget.h"
#include "lab/lab_widgets.h"
#include "lab/run_row.h"

namespace jiami {

AvalancheView::AvalancheView(LabSession& session, QWidget* parent)
    : LabView(session, parent), runner_(NewRunner()) {
    setObjectName(QStringLiteral("avalancheView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("avalancheTabs"));
    tabs_->addTab(CreateOneBlockPage(), QStringLiteral("一个分组 One block"));
    tabs_->addTab(CreateManyBlocksPage(), QStringLiteral("多个分组 Many blocks"));
    layout->addWidget(tabs_);

    // A failed measurement leaves no "measuring…" behind; the error itself goes to the window.
    connect(runner_, &BackgroundRunner::Failed, this, [this] {
        run_->Reset();
        aggregateInfo_->setText(QStringLiteral("没有测量 (not measured)"));
    });
    connect(&session_, &LabSession::KeyChanged, this, &AvalancheView::KeyChanged);
    RefreshOn(&LabSession::TraceChanged);
}

bool AvalancheView::Measuring() const noexcept {
    return runner_->Running();
}

// Only builds the widgets and their connections. The grid, chart, strip and label stay without
// content until Refresh fills them.
QWidget* AvalancheView::CreateOneBlockPage() {
    auto* single = new QWidget;
    auto* layout = new QVBoxLayout(single);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(
        new QLabel(QStringLiteral("点击输入的一位把它翻转 (click an input bit to flip it)")));
    flipGrid_ = new BitGridWidget(false);
    flipGrid_->setObjectName(QStringLiteral("flipGrid"));
    left->addWidget(flipGrid_, 1);
    top->addLayout(left, 2);
    differenceChart_ = NewChart(QStringLiteral("differenceChart"));
    top->addWidget(differenceChart_, 3);
    layout->addLayout(top, 1);
    flipInfo_ = WrappingLabel();
    flipInfo_->setObjectName(QStringLiteral("flipInfo"));
    layout->addWidget(flipInfo_);
    layout->addWidget(new ColourLegend({
        {ColourLegend::SetBit, QStringLiteral("1")},
        {ColourLegend::ClearBit, QStringLiteral("0")},
        {ColourLegend::Difference, QStringLiteral("与原分组不同 differs from the original")},
        {ColourLegend::Chosen, QStringLiteral("翻转的位 the flipped bit")},
    }));
    differenceStrip_ = new GridStrip(QStringLiteral("differenceGrid"));
    layout->addWidget(differenceStrip_);
    connect(flipGrid_, &BitGridWidget::BitClicked, this, &AvalancheView::FlipBit);
    // A click in the strip selects a step, not a bit: the session moves to the step whose grid was
    // clicked and the bit number is ignored.
    connect(differenceStrip_, &GridStrip::BitClicked, this,
            [this](int state, int) { session_.SetStep(state); });
    return single;
}

QWidget* AvalancheView::CreateManyBlocksPage() {
    auto* aggregate = new QWidget;
    auto* layout = new QVBoxLayout(aggregate);
    samples_ = new QSpinBox;
    samples_->setObjectName(QStringLiteral("samples"));
    samples_->setRange(1000, std::numeric_limits<int>::max());
    samples_->setSingleStep(100000);
    samples_->setValue(1'000'000);
    samples_->setGroupSeparatorShown(true);
    sacRounds_ = new QSpinBox;
    sacRounds_->setObjectName(QStringLiteral("sacRounds"));
    sacRounds_->setRange(1, MaxRoundCount);
    sacRounds_->setValue(AvalancheOptions{}.sacRounds);  // as jiami-cli avalanche measures
    run_ = new RunRow(runner_, QStringLiteral("计算 Measure"), QStringLiteral("Aggregate"));
    run_->AddSetting(samples_, QStringLiteral("随机分组数 samples"));
    run_->AddSetting(sacRounds_, QStringLiteral("矩阵的轮数 SAC rounds"));
    layout->addWidget(run_);
    aggregateInfo_ = WrappingLabel();
    aggregateInfo_->setObjectName(QStringLiteral("aggregateInfo"));
    layout->addWidget(aggregateInfo_);
    auto* charts = new QHBoxLayout;
    meanChart_ = NewChart(QStringLiteral("meanChart"));
    ChartModel empty;
    empty.note = QStringLiteral("按 计算 Measure 开始 (press Measure to start)");
    meanChart_->SetModel(empty);
    charts->addWidget(meanChart_, 1);
    heatMap_ = new HeatMapWidget;
    heatMap_->Clear(QStringLiteral("严格雪崩矩阵 SAC matrix: 未计算 not measured"));
    heatMap_->setObjectName(QStringLiteral("heatMap"));
    charts->addWidget(heatMap_, 1);
    layout->addLayout(charts, 1);
    connect(run_, &RunRow::StartClicked, this, &AvalancheView::StartMeasuring);
    return aggregate;
}

// ---------------------------------------------------------------- one block

// The one block's page, nothing flipped: a measurement made stays on its own page.
void AvalancheView::ResetChoices() {
    tabs_->setCurrentIndex(0);
    FlipBit(-1);
}

void AvalancheView::FlipBit(int bit) {
    // The choice is kept across refreshes, so another block or key is shown with the same bit
    // flipped. Clicking that bit again does not undo the flip.
    flipBit_ = bit;
    Refresh();
}

void AvalancheView::Refresh() {
    // Works on a copy, so the marks set below do not reach the session's own grid.
    StateGrid input = session_.Grids().front();
    input.lit = 0;
    // The mask has one bit set: flipBit_ 10 gives 0x400, the cell in row 1, column 2. The test
    // comes first because shifting by a negative count is undefined.
    input.chosen = flipBit_ >= 0 ? std::uint64_t{1} << flipBit_ : 0;
    input.title = QStringLiteral("输入 input");
    flipGrid_->SetGrid(input);
    // A negative flipBit_ means no bit is chosen. Everything from an earlier flip is emptied, and
    // the return keeps the negative number away from TraceAvalanche.
    if (flipBit_ < 0) {
        differenceStrip_->SetGrids({}, -1);
        ChartModel empty;
        empty.note = QStringLiteral(
            "点击左边输入的一位把它翻转, 这里就画出每步有几位不同 (click a bit of the input on "
            "the left to flip it: this chart then shows how many bits differ at every step)");
        differenceChart_->SetModel(empty);
        flipInfo_->setText(QStringLiteral("还没有翻转任何一位 (no bit flipped yet)"));
        return;
    }
    const BlockTrace& trace = session_.Trace();
    // Uses the same key tables, block, block index and direction as the trace on display, so the
    // flipped bit is the only cause of the differences.
    avalanche_ = TraceAvalanche(session_.Key().Tables(), session_.CurrentBlock(), trace.blockIndex,
                                flipBit_, trace.direction);
    const std::vector<StateGrid> grids = DifferenceGrids(avalanche_);
    const int states = static_cast<int>(grids.size());
    differenceStrip_->SetGrids(grids, -1);
    std::vector<int> bits;
    for (int s = 0; s < states; ++s) {
        // Each set bit of a difference word is one differing bit, so 0x8001 counts as 2. The loop
        // runs over the grids, which therefore must not outnumber the difference words.
        bits.push_back(std::popcount(avalanche_.difference[static_cast<std::size_t>(s)]));
    }
    differenceChart_->SetModel(
        DifferingBitsChart(QStringLiteral("每步不同的位数 differing bits per step"), bits,
                           QStringLiteral("理想 ideal 32")));
    // The last difference word belongs to the output, so this count is the avalanche of the whole
    // cipher for this one bit.
    const int changed = std::popcount(avalanche_.difference.back());
    // Each arg call replaces every occurrence of the lowest remaining marker, so one call fills
    // both the Chinese and the English half of the sentence.
    flipInfo_->setText(
        QStringLiteral("翻转输入位 %1: 输出有 %2 位不同 (理想约 32) "
                       "(input bit %1 flipped: %2 output bits differ; ideal about 32). "
                       "下面每步标出不同的位 (below: the differing bits of every step).")
            .arg(flipBit_)
            .arg(changed));
}

// ---------------------------------------------------------------- many blocks

void AvalancheView::StartMeasuring() {
    AvalancheOptions options;
    options.samples = static_cast<std::uint64_t>(samples_->value());
    options.sacRounds = sacRounds_->value();
    options.direction = session_.Direction();
    options.threads = BackgroundThreads();
    const int keyVersion = session_.KeyVersion();
    runner_->Start([this, options, keyVersion,
                    key = session_.Key().SharedTables()](BackgroundRunner::Control& control) {
        AvalancheOptions run = options;
        run.cancel = control.CancelFlag();
        run.progress = [&control](std::uint64_t done, std::uint64_t total) {
            control.Progress(done, total);
        };
        auto result = std::make_shared<AvalancheStatistics>(MeasureAvalanche(*key, run));
        return [this, result, keyVersion, direction = options.direction] {
            ShowMeasured(*result, keyVersion, direction);
        };
    });
    aggregateInfo_->setText(
        QStringLiteral("计算中… measuring %1 random blocks at every round count")
            .arg(options.samples));
}

void AvalancheView::ShowMeasured(const AvalancheStatistics& result, int keyVersion,
                                 TraceDirection direction) {
    measured_ = result;
    if (keyVersion != session_.KeyVersion()) {
        run_->Reset();
        aggregateInfo_->setText(QStringLiteral(
            "已取消: 密钥已更换 (cancelled: the key changed); 请重新计算 measure again"));
        return;
    }
    if (result.samples == 0) {
        aggregateInfo_->setText(QStringLiteral("已取消 (cancelled before any block was measured)"));
        run_->Reset();
        return;
    }
    if (!result.cancelled) {
        run_->Complete();
    }
    aggregateInfo_->setText(
        (result.cancelled
             ? QStringLiteral("已取消, 只有 %1 个样本 (cancelled: %1 samples measured). ")
             : QStringLiteral("%1 个样本 (%1 samples). "))
            .arg(result.samples) +
        (direction == TraceDirection::Encrypt ? QStringLiteral("加密 encrypting. ")
                                              : QStringLiteral("解密 decrypting. ")) +
        QStringLiteral(
            "每个样本: 一个随机分组和翻转一位后的分组 (each sample: a random block and the "
            "same block with one bit flipped); 理想为 32 位 (ideal: 32 bits)."));

    ChartModel chart;
    chart.title = QStringLiteral("平均改变的输出位数 mean output bits changed");
    chart.xTitle = QStringLiteral("轮数 rounds");
    chart.yTitle = QStringLiteral("改变的位 bits changed");
    chart.xMin = 1;
    chart.xMax = MaxRoundCount;
    chart.yMax = 40;
    chart.yStep = 8;
    ChartSeries means{QStringLiteral("平均 mean"), ChartSeries::Line, ChartSeries::Measured, {}};
    for (const RoundAvalanche& r : result.byRounds) {
        means.points.emplace_back(r.rounds, r.meanChangedBits);
    }
    chart.series.push_back(means);
    chart.series.push_back({QStringLiteral("理想 ideal 32"),
                            ChartSeries::Dashed,
                            ChartSeries::Ideal,
                            {QPointF(1, 32), QPointF(MaxRoundCount, 32)}});
    meanChart_->SetModel(chart);

    SacMatrix matrix;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            matrix[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                result.SacProbability(i, j);
        }
    }
    heatMap_->SetMatrix(matrix,
                        QStringLiteral("严格雪崩矩阵 SAC matrix, %1 轮 rounds: 行 = 翻转的输入位 "
                                       "(row: flipped input bit)")
                            .arg(result.sacRounds));
}

// A measurement still running belongs to the old key: it is cancelled and its result not shown.
void AvalancheView::KeyChanged() {
    // The flag alone is not enough: a job may already have returned with its result still queued.
    // The version check in ShowMeasured catches that one.
    runner_->Cancel();
    // Cleared at once instead of when the job ends, so results of the old key do not stay on
    // screen under the new one.
    heatMap_->Clear(QStringLiteral("严格雪崩矩阵 SAC matrix: 未计算 not measured"));
    ChartModel empty;
    empty.note = QStringLiteral("密钥已更换 the key changed");
    meanChart_->SetModel(empty);
    aggregateInfo_->setText(QStringLiteral("密钥已更换 (key changed): 请重新计算 measure again"));
}

}  // namespace jiami
