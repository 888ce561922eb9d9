// SPDX-License-Identifier: MIT
#include "lab/network_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/network_view.h"
#include "lab/lab_accessibility.h"
#include "lab/lab_widgets.h"
#include "lab/network_widget.h"
#include "lab/unit_inspector_panel.h"

namespace jiami {

NetworkView::NetworkView(LabSession& session, QWidget* parent) : LabView(session, parent) {
    setObjectName(QStringLiteral("networkView"));
    auto* layout = new QVBoxLayout(this);
    auto* control = new QHBoxLayout;
    substitution_ = new QComboBox;
    substitution_->setObjectName(QStringLiteral("substitution"));
    column_ = new QSpinBox;
    column_->setObjectName(QStringLiteral("column"));
    column_->setRange(0, 7);
    control->addWidget(NamingLabel(QStringLiteral("代换 substitution"), substitution_));
    control->addWidget(substitution_);
    control->addWidget(NamingLabel(QStringLiteral("列 column"), column_));
    control->addWidget(column_);
    control->addStretch();
    layout->addLayout(control);
    network_ = new NetworkWidget;
    network_->setObjectName(QStringLiteral("network"));
    // The grid takes the height left over, down to its smallest, so that the inspector under it
    // shows without scrolling where the window allows.
    network_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    network_->setMinimumHeight(network_->minimumSizeHint().height());
    layout->addWidget(network_, 1);
    inspector_ = new UnitInspectorPanel;
    inspector_->Watch(network_);
    layout->addWidget(inspector_);
    networkInfo_ = WrappingLabel();
    networkInfo_->setObjectName(QStringLiteral("networkInfo"));
    layout->addWidget(networkInfo_);
    connect(substitution_, &QComboBox::currentIndexChanged, this, &NetworkView::DrawNetwork);
    connect(column_, &QSpinBox::valueChanged, this, &NetworkView::DrawNetwork);
    RefreshOn(&LabSession::TraceChanged);
    connect(&session_, &LabSession::StepChanged, this, [this] {
        followStep_ = true;
        Stale();
    });
}

void NetworkView::Refresh() {
    ListSubstitutions();
    DrawNetwork();
}

// One item per substitution of the trace; the one shown stays, or follows the step.
void NetworkView::ListSubstitutions() {
    // Clearing and refilling the box would otherwise emit currentIndexChanged and draw from a
    // half-built list. Refresh draws once afterwards.
    const QSignalBlocker blocker(substitution_);
    const int states = session_.States();
    // The item's data is the state number, not its row, so the choice survives the rebuild. An
    // empty box starts at state 1, the first substitution.
    int shown = substitution_->currentData().isValid() ? substitution_->currentData().toInt() : 1;
    if (followStep_) {
        const int step = session_.Step();
        // Substitutions are the odd states. An even step moves on to the next one: with 6 states,
        // step 0 shows 1, step 3 shows 3 and step 4 shows 5.
        shown = std::min(step % 2 == 1 ? step : step + 1, states - 1);
        followStep_ = false;
    }
    substitution_->clear();
    for (int s = 1; s < states; s += 2) {
        substitution_->addItem(session_.Grids()[static_cast<std::size_t>(s)].title, s);
    }
    // findData gives -1 when the new trace has no such state, for instance with fewer rounds; the
    // first substitution is shown then.
    substitution_->setCurrentIndex(std::max(0, substitution_->findData(shown)));
}

void NetworkView::DrawNetwork() {
    const BlockTrace& trace = session_.Trace();
    const int state =
        substitution_->currentData().isValid() ? substitution_->currentData().toInt() : 1;
    // The state number comes from the list, which this method doesn't rebuild, so it is checked
    // against the current trace before indexing. State 0 is the input and has no substitution to
    // draw. On return the previous drawing stays.
    if (state < 1 || state >= static_cast<int>(trace.steps.size())) {
        return;
    }
    const ColumnTrace& column = trace.steps[static_cast<std::size_t>(state)]
                                    .columns[static_cast<std::size_t>(column_->value())];
    const KeyFacts& facts = session_.Facts();
    // The network is worked out again from the column's input value and the direction; the trace
    // supplies that input and, further down, the largest sum among the other units.
    const ColumnNetwork network =
        ReadColumnNetwork(session_.Key().Tables(), column.in, trace.direction);
    network_->SetNetwork(network, facts.sboxFixedPoints);
    inspector_->SetColumn(session_.Key().SharedTables(), column.in, trace.direction);
    QStringList fixed;
    for (int v : facts.sboxFixedPoints) {
        // Two hex digits, padded with zero: 10 becomes "0a".
        fixed << QStringLiteral("%1").arg(v, 2, 16, QChar(u'0'));
    }
    QString text =
        QStringLiteral(
            "列值 %1 的各位 (±1) 与每个单元的权重相乘求和; 只有单元 %2 的和达到 8, 超过阈值 7 "
            "(the column's ±1 bits times each unit's weights: only unit %2 sums to 8, over "
            "the threshold 7; the others reach at most %3). 输出层 output layer: 每位的和 = "
            "该单元的输出权重 (each output bit's sum is the fired unit's weight) → %4.\n"
            "S盒不动点 S-box fixed points (S[v] = v): %5")
            .arg(network.in, 2, 16, QChar(u'0'))
            .arg(network.firedUnit, 2, 16, QChar(u'0'))
            .arg(column.otherMaxSum)
            .arg(network.out, 2, 16, QChar(u'0'))
            .arg(fixed.join(QStringLiteral(", ")));
    // The note is added because the same column value gives different sums when decrypting, which
    // would look wrong beside the encrypting picture.
    if (trace.direction == TraceDirection::Decrypt) {
        text += QStringLiteral(
            "\n解密用逆代换, 两层的权重交换: 单元 j 匹配 S[j], 输出 j; 所以同一列值的和与加密时"
            "不同 (decrypting runs the inverse substitution: the layers' weights change places, "
            "unit j matches S[j] and puts out j, so the sums for a column value differ from "
            "encrypting's).");
    }
    networkInfo_->setText(text);
}

}  // namespace jiami
