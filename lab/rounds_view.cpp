// SPDX-License-Identifier: MIT
#include "lab/rounds_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <bit>

#include "analysis/block_bits.h"
#include "analysis/sbox_tables.h"
#include "lab/bit_grid_widget.h"
#include "lab/lab_accessibility.h"
#include "lab/lab_widgets.h"

namespace jiami {

namespace {

// Pairs encrypted at each round count for the measured figure, as the tables' walk draws them.
constexpr std::uint64_t WalkPairs = 1 << 16;

QString WordHex(std::uint64_t word) {
    return QString::fromStdString(BlockHex(WordBlock(word)));
}

// The trail's difference at each state of an encrypting trace: the input difference at the
// input, a round's output difference after its substitution, and the next round's input
// difference (the output moved by P) after a permutation.
std::uint64_t TrailDifferenceAt(const DifferentialWalk& walk, const TraceStep& step) {
    switch (step.layer) {
        case TraceLayer::Input:
            return walk.inputDifference;
        case TraceLayer::Substitute:
            return walk.rounds[static_cast<std::size_t>(step.round - 1)].outputDifference;
        case TraceLayer::Permute:
            return walk.rounds[static_cast<std::size_t>(step.round)].inputDifference;
    }
    return 0;
}

}  // namespace

RoundsView::RoundsView(LabSession& session, QWidget* parent) : LabView(session, parent) {
    setObjectName(QStringLiteral("roundsView"));
    auto* layout = new QVBoxLayout(this);
    auto* control = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("◀ 上一步 Previous"));
    previous_->setObjectName(QStringLiteral("previous"));
    next_ = new QPushButton(QStringLiteral("下一步 Next ▶"));
    next_->setObjectName(QStringLiteral("next"));
    stepSlider_ = new QSlider(Qt::Horizontal);
    stepSlider_->setObjectName(QStringLiteral("stepSlider"));
    stepSlider_->setPageStep(1);
    stepSlider_->setTickPosition(QSlider::TicksBelow);
    stepSlider_->setAccessibleName(QStringLiteral("步 step"));
    stepLabel_ = new QLabel;
    stepLabel_->setObjectName(QStringLiteral("stepLabel"));
    control->addWidget(previous_);
    control->addWidget(stepSlider_, 1);
    control->addWidget(next_);
    control->addWidget(stepLabel_);
    layout->addLayout(control);

    auto* middle = new QHBoxLayout;
    stepGrid_ = new BitGridWidget(false);
    stepGrid_->setObjectName(QStringLiteral("stepGrid"));
    middle->addWidget(stepGrid_, 3);
    stepInfo_ = PlainLabel();
    stepInfo_->setObjectName(QStringLiteral("stepInfo"));
    stepInfo_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    stepInfo_->setMinimumWidth(300);
    middle->addWidget(stepInfo_, 2);
    layout->addLayout(middle, 1);

    auto* legend = new QHBoxLayout;
    legend->addWidget(new ColourLegend({
        {ColourLegend::SetBit, QStringLiteral("1")},
        {ColourLegend::ClearBit, QStringLiteral("0")},
        {ColourLegend::Dependency,
         QStringLiteral(
             "选中位依赖的 (之前) / 影响的 (之后) depends on (before) / reaches (after)")},
        {ColourLegend::Chosen, QStringLiteral("选中 chosen")},
        {ColourLegend::Difference, QStringLiteral("差分 trail difference")},
    }));
    legend->addStretch();
    layout->addLayout(legend);

    auto* stripTitle = new QHBoxLayout;
    stripTitle->addWidget(
        PlainLabel(QStringLiteral(
            "全部步骤 all steps: 点击一位 (click a bit: what it depends on and reaches lights "
            "up).\n列 0 在左, 同 jiami-cli trace (column 0 on the left, as jiami-cli trace "
            "prints it).")),
        1);
    auto* clear = new QPushButton(QStringLiteral("清除 Clear"));
    clear->setObjectName(QStringLiteral("clearSelection"));
    stripTitle->addWidget(clear);
    layout->addLayout(stripTitle);
    strip_ = new GridStrip(QStringLiteral("stripGrid"));
    layout->addWidget(strip_);

    auto* walkRow = new QHBoxLayout;
    showWalk_ = new QCheckBox(QStringLiteral("差分 difference"));
    showWalk_->setObjectName(QStringLiteral("showWalk"));
    showWalk_->setToolTip(QStringLiteral(
        "Marks on each state the bits of the likeliest trail's difference from the input "
        "difference"));
    walkDifference_ = new QLineEdit;
    walkDifference_->setObjectName(QStringLiteral("walkDifference"));
    walkDifference_->setPlaceholderText(
        QStringLiteral("16 hex digits; empty: the likeliest column"));
    walkRow->addWidget(showWalk_);
    walkRow->addWidget(NamingLabel(QStringLiteral("输入差分 input difference"), walkDifference_));
    walkRow->addWidget(walkDifference_, 1);
    layout->addLayout(walkRow);
    walkSummary_ = WrappingLabel();
    walkSummary_->setObjectName(QStringLiteral("walkSummary"));
    walkSummary_->hide();
    layout->addWidget(walkSummary_);

    connect(previous_, &QPushButton::clicked, this,
            [this] { session_.SetStep(session_.Step() - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { session_.SetStep(session_.Step() + 1); });
    connect(stepSlider_, &QSlider::valueChanged, &session_, &LabSession::SetStep);
    connect(stepGrid_, &BitGridWidget::BitClicked, this,
            [this](int bit) { session_.SelectBit(session_.Step(), bit); });
    connect(strip_, &GridStrip::BitClicked, this, [this](int state, int bit) {
        session_.SetStep(state);
        session_.SelectBit(state, bit);
    });
    connect(clear, &QPushButton::clicked, &session_, &LabSession::ClearSelection);
    connect(showWalk_, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(walkDifference_, &QLineEdit::editingFinished, this, [this] {
        walk_.reset();
        Refresh();
    });
    connect(&session_, &LabSession::KeyChanged, this, [this] { walk_.reset(); });
    RefreshOn(&LabSession::TraceChanged);
    RefreshOn(&LabSession::SelectionChanged);
    RefreshOn(&LabSession::StepChanged);
}

void RoundsView::Refresh() {
    const int states = session_.States();
    const int step = session_.Step();
    {
        QSignalBlocker blocker(stepSlider_);
        stepSlider_->setRange(0, states - 1);
        stepSlider_->setValue(step);
    }
    previous_->setEnabled(step > 0);
    next_->setEnabled(step < states - 1);
    stepLabel_->setText(QStringLiteral("步 step %1 / %2").arg(step).arg(states - 1));
    stepGrid_->SetGrid(session_.Grids()[static_cast<std::size_t>(step)]);
    std::vector<StateGrid> grids = session_.Grids();
    ShowWalk(grids);
    strip_->SetGrids(grids, step);
    stepInfo_->setText(StepText());
}

const DifferentialWalk* RoundsView::Walk() {
    const BlockTrace& trace = session_.Trace();
    if (!showWalk_->isChecked() || trace.direction != TraceDirection::Encrypt) {
        return nullptr;
    }
    const int rounds = static_cast<int>(
        std::count_if(trace.steps.begin(), trace.steps.end(),
                      [](const TraceStep& s) { return s.layer == TraceLayer::Substitute; }));
    if (rounds < 1) {
        return nullptr;
    }
    if (!walk_ || static_cast<int>(walk_->rounds.size()) != rounds) {
        const KeyTables& key = session_.Key().Tables();
        std::uint64_t difference = 0;
        if (const auto block = ParseBlockHex(walkDifference_->text().trimmed().toStdString())) {
            difference = BlockWord(*block);
        }
        if (difference == 0) {
            difference = LikeliestColumnDifference(DifferenceTable(KeyByteSubstitution(key)));
        }
        walk_ = WalkDifference(key, difference, rounds, WalkPairs);
    }
    return &*walk_;
}

void RoundsView::ShowWalk(std::vector<StateGrid>& grids) {
    const DifferentialWalk* walk = Walk();
    walkSummary_->setVisible(showWalk_->isChecked());
    if (walk == nullptr) {
        walkSummary_->setText(
            showWalk_->isChecked()
                ? QStringLiteral("差分只沿加密走 (the difference walks the encryption only).")
                : QString());
        return;
    }
    const std::vector<TraceStep>& steps = session_.Trace().steps;
    for (std::size_t s = 0; s < grids.size() && s < steps.size(); ++s) {
        grids[s].lit = TrailDifferenceAt(*walk, steps[s]);
        grids[s].showDifference = true;
    }
    QString note;
    const QString typed = walkDifference_->text().trimmed();
    if (!typed.isEmpty() && !ParseBlockHex(typed.toStdString())) {
        note = QStringLiteral(
            "须为 16 位十六进制数字 (16 hex digits); the likeliest column instead. ");
    }
    QStringList rounds;
    for (const DifferentialRound& r : walk->rounds) {
        rounds << QStringLiteral("%1: %2 / %3")
                      .arg(r.round)
                      .arg(r.predicted, 0, 'g', 3)
                      .arg(r.measured, 0, 'g', 3);
    }
    walkSummary_->setText(
        note +
        QStringLiteral("差分 %1 → %2. 轮 round: 预测 predicted / 实测 measured (%3 pairs): %4")
            .arg(WordHex(walk->inputDifference), WordHex(walk->rounds.back().outputDifference))
            .arg(WalkPairs)
            .arg(rounds.join(QStringLiteral("; "))));
}

// What the step on show holds, and what the chosen bit has to do with it.
QString RoundsView::StepText() const {
    const int shown = session_.Step();
    const StateGrid& grid = session_.Grids()[static_cast<std::size_t>(shown)];
    const TraceStep& step = session_.Trace().steps[static_cast<std::size_t>(shown)];
    QString info = grid.title + u'\n';
    switch (step.layer) {
        case TraceLayer::Input:
            info += QStringLiteral(
                "输入的分组: 行 = 字节, 列 = 位\n(rows are bytes, columns are bits;\n"
                "bit n = 8·row + column; a column read\ndownwards, row 0 the low bit, is its "
                "value).");
            break;
        case TraceLayer::Substitute:
            info += QStringLiteral(
                "每一列 (8 位) 经阈值网络代换\n(each column goes through the threshold "
                "network):\n");
            for (int c = 0; c < 8; ++c) {
                const ColumnTrace& column = step.columns[static_cast<std::size_t>(c)];
                info += QStringLiteral("列 %1: %2 → 单元 unit %3 (其余 others ≤ %4) → %5\n")
                            .arg(c)
                            .arg(column.in, 2, 16, QChar(u'0'))
                            .arg(column.firedUnit, 2, 16, QChar(u'0'))
                            .arg(column.otherMaxSum)
                            .arg(column.out, 2, 16, QChar(u'0'));
            }
            break;
        case TraceLayer::Permute:
            info += QStringLiteral(
                        "64 位换位置, 1 的个数不变\n(the 64 bits move; the number of ones "
                        "stays %1).")
                        .arg(std::popcount(BlockWord(step.block)));
            break;
    }
    const int selected = session_.SelectedState();
    if (selected >= 0) {
        const int lit = std::popcount(grid.lit);
        info += QStringLiteral("\n选中 chosen: 步 step %1 的位 bit %2.\n")
                    .arg(selected)
                    .arg(session_.SelectedBit());
        info += shown < selected
                    ? QStringLiteral("它依赖此步的 %1 位 (it depends on %1 bits here).").arg(lit)
                : shown > selected
                    ? QStringLiteral("它影响此步的 %1 位 (it reaches %1 bits here).").arg(lit)
                    : QString();
    }
    return info;
}

}  // namespace jiami
