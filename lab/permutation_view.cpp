// SPDX-License-Identifier: MIT
#include "lab/permutation_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/block_bits.h"
#include "lab/lab_accessibility.h"
#include "lab/lab_widgets.h"
#include "lab/wire_widget.h"

namespace jiami {

PermutationView::PermutationView(LabSession& session, QWidget* parent) : LabView(session, parent) {
    setObjectName(QStringLiteral("permutationView"));
    auto* layout = new QVBoxLayout(this);
    auto* control = new QHBoxLayout;
    wireBit_ = new QSpinBox;
    wireBit_->setObjectName(QStringLiteral("wireBit"));
    wireBit_->setRange(0, 63);
    wireBit_->setValue(std::max(0, session_.SelectedBit()));
    control->addWidget(NamingLabel(QStringLiteral("位 bit"), wireBit_));
    control->addWidget(wireBit_);
    control->addStretch();
    layout->addLayout(control);
    wires_ = new WireWidget;
    wires_->setObjectName(QStringLiteral("wires"));
    layout->addWidget(wires_, 1);
    wireInfo_ = WrappingLabel();
    wireInfo_->setObjectName(QStringLiteral("wireInfo"));
    layout->addWidget(wireInfo_);
    connect(wireBit_, &QSpinBox::valueChanged, this, &PermutationView::Refresh);
    connect(wires_, &WireWidget::BitClicked, wireBit_, &QSpinBox::setValue);
    RefreshOn(&LabSession::TraceChanged);
    RefreshOn(&LabSession::StepChanged);
    // A bit chosen elsewhere is the bit whose wire is drawn.
    connect(&session_, &LabSession::SelectionChanged, this, [this] {
        if (session_.SelectedBit() >= 0) {
            const QSignalBlocker blocker(wireBit_);
            wireBit_->setValue(session_.SelectedBit());
        }
        Stale();
    });
}

void PermutationView::Refresh() {
    const CipherTables& t = session_.Key().Tables().Tables();
    const bool forward = session_.Direction() == TraceDirection::Encrypt;
    // Output bit j takes input bit permutation[j]; so input bit permutation[j] goes to j.
    const auto& permutation = forward ? t.BitPermutation : t.InverseBitPermutation;
    std::array<int, 64> destination{};
    for (int j = 0; j < 64; ++j) {
        destination[static_cast<std::size_t>(permutation[j])] = j;
    }
    const int bit = wireBit_->value();
    wires_->SetWires(destination, bit);
    // The values on the wires: the permutation of the step on show, or the next one.
    const BlockTrace& trace = session_.Trace();
    std::optional<std::uint64_t> before;
    std::optional<std::uint64_t> after;
    int valuesStep = -1;
    for (int s = std::max(1, session_.Step()); s < static_cast<int>(trace.steps.size()); ++s) {
        if (trace.steps[static_cast<std::size_t>(s)].layer == TraceLayer::Permute) {
            before = BlockWord(trace.steps[static_cast<std::size_t>(s) - 1].block);
            after = BlockWord(trace.steps[static_cast<std::size_t>(s)].block);
            valuesStep = s;
            break;
        }
    }
    wires_->SetValues(before, after);
    const KeyFacts& facts = session_.Facts();
    QString cycle;
    for (const std::vector<int>& c : facts.permutationCycles) {
        if (std::find(c.begin(), c.end(), bit) != c.end()) {
            QStringList bits;
            for (int b : c) {
                bits << QString::number(b);
            }
            cycle = QStringLiteral("它所在的环 its cycle (%1 bits, encrypting): %2")
                        .arg(c.size())
                        .arg(bits.join(QStringLiteral(" → ")));
        }
    }
    if (cycle.isEmpty()) {
        cycle = QStringLiteral("它不动 it stays where it is");
    }
    QStringList fixed;
    for (int b : facts.permutationFixedBits) {
        fixed << QString::number(b);
    }
    wireInfo_->setText(
        QStringLiteral("%1: 位 bit %2 → 位 bit %3. %4.\n不动的位 bits that never move: %5 "
                       "(位 63 永远不动 bit 63 never moves: the table is shuffled over 0..62 only)")
            .arg(forward ? QStringLiteral("加密的置换 the encrypting permutation")
                         : QStringLiteral("解密的置换 the decrypting permutation"))
            .arg(bit)
            .arg(destination[static_cast<std::size_t>(bit)])
            .arg(cycle, fixed.join(QStringLiteral(", "))) +
        (valuesStep > 0
             ? QStringLiteral("\n线上的值 the values on the wires: 步 step %1 → 步 step %2 (%3).")
                   .arg(valuesStep - 1)
                   .arg(valuesStep)
                   .arg(session_.Grids()[static_cast<std::size_t>(valuesStep)].title)
             : QStringLiteral("\n这个分组只有一轮, 没有置换 (this block has one round: no "
                              "permutation)")));
}

}  // namespace jiami
