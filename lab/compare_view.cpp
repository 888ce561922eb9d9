// SPDX-License-Identifier: MIT
#include "lab/compare_view.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "analysis/block_bits.h"
#include "lab/block_index_box.h"
#include "lab/chart_widget.h"
#include "lab/lab_accessibility.h"
#include "lab/lab_key.h"
#include "lab/lab_widgets.h"

namespace jiami {

namespace {

// One strip's grids: the states of one side, the differing bits lit.
std::vector<StateGrid> SideGrids(const BlockComparison& c, bool a) {
    std::vector<StateGrid> grids;
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
        const ComparisonStep& step = c.steps[s];
        // StepTitle takes a TraceStep, so one is filled with just the layer and round; its
        // remaining fields keep their defaults.
        TraceStep named;
        named.layer = step.layer;
        named.round = step.round;
        StateGrid grid;
        grid.block = a ? step.a : step.b;
        grid.title = StepTitle(named, c.direction);
        // Step number and side, for example "3 A".
        grid.shortTitle =
            QStringLiteral("%1 %2").arg(s).arg(a ? QStringLiteral("A") : QStringLiteral("B"));
        // Both sides use the same mask, so a differing bit is lit at the same place in the A and B
        // strips.
        grid.lit = step.difference;
        grid.showDifference = true;
        grids.push_back(grid);
    }
    return grids;
}

std::vector<StateGrid> XorGrids(const BlockComparison& c) {
    std::vector<StateGrid> grids;
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
        const ComparisonStep& step = c.steps[s];
        StateGrid grid;
        grid.block = WordBlock(step.difference);
        grid.title = QStringLiteral("A ⊕ B: %1 位 bits").arg(step.differingBits);
        // The step, then how many bits differ there: "1 ⊕ 5" would read as 1 XOR 5.
        grid.shortTitle = QStringLiteral("%1: %2 位").arg(s).arg(step.differingBits);
        grid.lit = step.difference;
        grid.showDifference = true;
        grids.push_back(grid);
    }
    return grids;
}

}  // namespace

CompareView::CompareView(LabSession& session, QWidget* parent) : LabView(session, parent) {
    setObjectName(QStringLiteral("compareView"));
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QGridLayout;
    blockB_ = new QLineEdit;
    blockB_->setObjectName(QStringLiteral("compareBlock"));
    blockB_->setPlaceholderText(
        QStringLiteral("16 位十六进制; 空: 与 A 相同 (16 hex digits; empty: A's)"));
    indexB_ = new BlockIndexBox;
    indexB_->setObjectName(QStringLiteral("compareIndex"));
    sameIndex_ = new QCheckBox(QStringLiteral("与 A 相同 same as A"));
    sameIndex_->setObjectName(QStringLiteral("compareSameIndex"));
    sameIndex_->setChecked(true);
    indexB_->setEnabled(false);
    otherKey_ = new QCheckBox(QStringLiteral("另一个密钥 another key"));
    otherKey_->setObjectName(QStringLiteral("compareOtherKey"));
    fieldsB_->SetEnabled(false);
    controls->addWidget(NamingLabel(QStringLiteral("B 分组 block"), blockB_), 0, 0);
    controls->addWidget(blockB_, 0, 1, 1, 3);
    controls->addWidget(NamingLabel(QStringLiteral("B 序号 index"), indexB_), 1, 0);
    controls->addWidget(indexB_, 1, 1);
    controls->addWidget(sameIndex_, 1, 2);
    controls->addWidget(otherKey_, 2, 0);
    controls->addWidget(fieldsB_->Seed(), 2, 1);
    controls->addWidget(fieldsB_->Schedule(), 2, 2);
    controls->setColumnStretch(3, 1);
    layout->addLayout(controls);
    inputError_ = WrappingLabel();
    SetErrorColour(inputError_);
    inputError_->hide();
    layout->addWidget(inputError_);
    stripA_ = new GridStrip(QStringLiteral("compareA"));
    stripB_ = new GridStrip(QStringLiteral("compareB"));
    stripXor_ = new GridStrip(QStringLiteral("compareXor"));
    layout->addWidget(stripA_);
    layout->addWidget(stripB_);
    layout->addWidget(stripXor_);
    chart_ = NewChart(QStringLiteral("compareChart"));
    chart_->setMinimumHeight(110);
    layout->addWidget(chart_, 1);
    info_ = WrappingLabel();
    info_->setObjectName(QStringLiteral("compareInfo"));
    layout->addWidget(info_);

    connect(stripA_, &GridStrip::BitClicked, this, &CompareView::FlipBitOfB);
    connect(blockB_, &QLineEdit::textChanged, this, &CompareView::Stale);
    connect(indexB_, &BlockIndexBox::ValueChanged, this, &CompareView::Stale);
    connect(sameIndex_, &QCheckBox::toggled, this, [this](bool same) {
        indexB_->setEnabled(!same);
        Stale();
    });
    connect(otherKey_, &QCheckBox::toggled, this, &CompareView::SecondKeyChanged);
    connect(fieldsB_->Seed(), &QLineEdit::editingFinished, this, &CompareView::SecondKeyChanged);
    connect(fieldsB_->Schedule(), &QLineEdit::editingFinished, this,
            &CompareView::SecondKeyChanged);
    RefreshOn(&LabSession::TraceChanged);
}

// B as it first is: A's bytes at A's index under the session key.
void CompareView::ResetChoices() {
    blockB_->clear();
    sameIndex_->setChecked(true);
    otherKey_->setChecked(false);
}

// Only A's input grid takes clicks: B is A with that bit flipped (or B's own bytes so far).
void CompareView::FlipBitOfB(int state, int bit) {
    // The steps are empty until the first comparison has been made, and front() on an empty vector
    // is undefined.
    if (state != 0 || comparison_.steps.empty()) {
        return;
    }
    // Works on B as last compared, so clicks accumulate and a second click on the same bit undoes
    // the first. The 1 must be 64 bits wide, since bit may lie beyond the range of an int shift.
    const std::uint64_t b = BlockWord(comparison_.steps.front().b) ^ (std::uint64_t{1} << bit);
    // Filling the field makes B independent: from now on it no longer follows A's block until the
    // field is cleared.
    blockB_->setText(QString::fromStdString(BlockHex(WordBlock(b))));
}

void CompareView::SecondKeyChanged() {
    const bool other = otherKey_->isChecked();
    fieldsB_->SetEnabled(other);
    keyB_.reset();
    if (other) {
        std::string error;
        if (const std::optional<CipherKey> key = fieldsB_->Key(error)) {
            keyB_ = BuildKeyTables(*key);
        }
    }
    Stale();
}

// Gathers B's inputs, compares and draws. Each input that is missing or invalid falls back to A's,
// so there is always a comparison to show, with any problem reported above it.
void CompareView::Refresh() {
    QString error;
    // The starting value serves both an empty field and a failed parse, as only a successful parse
    // replaces it.
    Block blockB = session_.CurrentBlock();
    if (!blockB_->text().trimmed().isEmpty()) {
        QString hexError;
        if (const std::optional<Block> parsed = ParseHexInput(blockB_->text(), hexError)) {
            blockB = *parsed;
        } else {
            error = QStringLiteral("B: ") + hexError;
        }
    }
    if (otherKey_->isChecked() && !keyB_) {
        // Appended on a new line, so a bad block and a bad key are reported together.
        error += (error.isEmpty() ? QString() : QStringLiteral("\n")) +
                 QStringLiteral(
                     "B 的密钥无效, 暂用 A 的密钥 (B's key is not valid: a seed 0 to "
                     "4294967295 and seven digits 0-9; A's key stands in)");
    }
    inputError_->setText(error);
    inputError_->setVisible(!error.isEmpty());
    // While the box is checked, whatever number indexB_ holds is ignored but kept for when it is
    // unchecked.
    const std::uint64_t indexB = sameIndex_->isChecked() ? session_.Index() : indexB_->Value();
    const KeyTables& keyA = session_.Key().Tables();
    // With an empty field, the same index and no second key, both sides get identical inputs. The
    // result is stored because FlipBitOfB later reads B's input from it.
    comparison_ = CompareBlocks(keyA, session_.CurrentBlock(), session_.Index(),
                                keyB_ ? *keyB_ : keyA, blockB, indexB, session_.Direction());
    DrawComparison();
}

// Draws what comparison_ holds. It needs at least one step, because the summary takes the input
// difference from the first step and the output difference from the last.
void CompareView::DrawComparison() {
    const BlockComparison& c = comparison_;
    stripA_->SetGrids(SideGrids(c, true), -1);
    stripB_->SetGrids(SideGrids(c, false), -1);
    stripXor_->SetGrids(XorGrids(c), -1);
    // One count per step, in the order of the grids, so the chart's positions match the strips.
    std::vector<int> bits;
    for (const auto& step : c.steps) {
        bits.push_back(step.differingBits);
    }
    chart_->SetModel(DifferingBitsChart(
        QStringLiteral("每步 A 与 B 不同的位数 bits where A and B differ, per step"), bits,
        QStringLiteral("随机 random 32")));
    // %5 and %6 each occur twice in the text, and one arg call fills both places. The calls go by
    // marker number, so a new marker needs its argument at the matching position.
    QString text = QStringLiteral(
                       "A (左边的分组 the block on the left): 序号 index %1, %2 轮 "
                       "rounds; B: 序号 index %3, %4 轮 rounds. "
                       "输入有 %5 位不同, 输出有 %6 位不同 (the inputs differ in %5 "
                       "bits, the outputs in %6; unrelated blocks differ in about 32). "
                       "点击 A 的输入位, 在 B 中翻转它 (click a bit of A's input to "
                       "flip it in B).")
                       .arg(c.a.blockIndex)
                       .arg(c.a.rounds)
                       .arg(c.b.blockIndex)
                       .arg(c.b.rounds)
                       .arg(c.steps.front().differingBits)
                       .arg(c.steps.back().differingBits);
    if (c.a.rounds != c.b.rounds) {
        text += QStringLiteral(
            " 轮数不同: 较短的一方结束后停在其输出 (the round counts differ: the "
            "shorter side stays at its output once it ends).");
    }
    info_->setText(text);
}

}  // namespace jiami
