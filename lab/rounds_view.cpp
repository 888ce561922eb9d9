// SPDX-License-Identifier: MIT
#include "lab/rounds_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <bit>

#include "analysis/block_bits.h"
#include "lab/bit_grid_widget.h"
#include "lab/lab_widgets.h"

namespace jiami {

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
    strip_->SetGrids(session_.Grids(), step);
    stepInfo_->setText(StepText());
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
