// SPDX-License-Identifier: MIT
#include "lab/mirror_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "lab/lab_widgets.h"

namespace jiami {

namespace {

// Shows one block's encryption and the decryption of its ciphertext as two rows of state grids,
// lined up so that each column pairs an encryption state with the decryption state meant to equal
// it. The constructor lays out the rows and ties them to the session's trace. Refresh then finds
// the plaintext, has both directions traced from it, and fills the two strips and the sentence
// that lists the step pairs. The name functions supply the layer labels for both.
QString InverseName(TraceLayer layer) {
    switch (layer) {
        case TraceLayer::Input:
            return QStringLiteral("输入 in");
        case TraceLayer::Substitute:
            return QStringLiteral("S⁻¹");
        case TraceLayer::Permute:
            return QStringLiteral("P⁻¹");
    }
    // A value outside the three layers gets an empty name, so its title keeps just the step
    // number.
    return {};
}

QString ForwardName(TraceLayer layer) {
    switch (layer) {
        case TraceLayer::Input:
            return QStringLiteral("输入 in");
        case TraceLayer::Substitute:
            return QStringLiteral("S");
        case TraceLayer::Permute:
            return QStringLiteral("P");
    }
    return {};
}

}  // namespace

MirrorView::MirrorView(LabSession& session, QWidget* parent) : LabView(session, parent) {
    setObjectName(QStringLiteral("mirrorView"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WrappingLabel(QStringLiteral(
        "上: 加密, 从左到右 (above: encryption, left to right). 下: 解密它的密文, 从右到左 (below: "
        "decryption of its ciphertext, right to left). 每个逆步骤在它撤销的步骤下面, 同一列的两个"
        "状态相同 (each inverse step sits under the step it undoes; the two states in a column "
        "are equal).")));
    auto* forward = new QHBoxLayout;
    forward->addWidget(PlainLabel(QStringLiteral("加密 encryption →")));
    forward->addStretch();
    layout->addLayout(forward);
    encryption_ = new GridStrip(QStringLiteral("mirrorEncrypt"));
    layout->addWidget(encryption_);
    decryption_ = new GridStrip(QStringLiteral("mirrorDecrypt"));
    layout->addWidget(decryption_);
    auto* backward = new QHBoxLayout;
    backward->addStretch();
    backward->addWidget(PlainLabel(QStringLiteral("← 解密 decryption")));
    layout->addLayout(backward);
    steps_ = WrappingLabel();
    steps_->setObjectName(QStringLiteral("mirrorSteps"));
    layout->addWidget(steps_);
    layout->addStretch(1);
    RefreshOn(&LabSession::TraceChanged);
}

void MirrorView::Refresh() {
    const BlockTrace& trace = session_.Trace();
    // The upper row always encrypts, whichever way the session runs. When the session decrypts,
    // its result is the plaintext, so that is what the mirror starts from.
    const Block plaintext =
        trace.direction == TraceDirection::Encrypt ? session_.CurrentBlock() : trace.Result();
    mirror_ = MirrorTrace(session_.Key().Tables(), plaintext, trace.blockIndex);
    const int states = mirror_.States();

    std::vector<StateGrid> above = TraceGrids(mirror_.encryption);
    for (int k = 0; k < states; ++k) {
        const TraceLayer layer = mirror_.encryption.steps[static_cast<std::size_t>(k)].layer;
        above[static_cast<std::size_t>(k)].shortTitle =
            QStringLiteral("%1 %2 →").arg(k).arg(ForwardName(layer));
    }
    // Column k holds decryption state states - 1 - k, the one equal to encryption state k. It is
    // named by the decryption step that leaves it, leftwards: the inverse of encryption step k,
    // which arrived there from the left, so that the two stand one above the other.
    const std::vector<StateGrid> decrypted = TraceGrids(mirror_.decryption);
    std::vector<StateGrid> below;
    QStringList pairs;
    for (int k = 0; k < states; ++k) {
        // With n = 2 there are 4 states, and column 1 takes decryption state 4 - 1 - 1 = 2.
        const int d = mirror_.MirrorState(k);
        StateGrid grid = decrypted[static_cast<std::size_t>(d)];
        // The match flags are indexed by decryption state, hence d and not k.
        const QString unequal =
            mirror_.statesMatch[static_cast<std::size_t>(d)] ? QString() : QStringLiteral("≠ ");
        // Column 0 is where decryption ends, so no step leaves it. The other branch would compute
        // step = states here, one past the last decryption step.
        if (k == 0) {
            grid.shortTitle = unequal + QStringLiteral("明文 plain");
        } else {
            // Equals d + 1. With 4 states, column 1 gets step 3 and column 3 gets step 1.
            const int step = states - k;  // the decryption step that undoes encryption step k
            const TraceLayer layer = mirror_.decryption.steps[static_cast<std::size_t>(step)].layer;
            grid.shortTitle = unequal + QStringLiteral("← %1 %2").arg(step).arg(InverseName(layer));
            pairs << QStringLiteral("%1 %2 ↔ %3 %4")
                         .arg(step)
                         .arg(InverseName(layer))
                         .arg(mirror_.UndoneStep(step))
                         .arg(ForwardName(
                             mirror_.encryption.steps[static_cast<std::size_t>(k)].layer));
        }
        below.push_back(grid);
    }
    encryption_->SetGrids(above, -1);
    decryption_->SetGrids(below, -1);
    // The loop met the decryption steps from last to first; reversed, the sentence lists them in
    // the order they run.
    std::reverse(pairs.begin(), pairs.end());
    // The first arg fills both places marked %1 with the round count, which leaves %2 for the
    // joined pairs.
    steps_->setText(
        QStringLiteral("解密的第 d 步撤销加密的第 2n − d 步, n = %1 轮 (decryption step d undoes "
                       "encryption step 2n − d, n = %1 rounds): %2. 所以解密先做 S⁻¹, 置换的逆 P⁻¹ "
                       "在两次 S⁻¹ 之间, 顺序与加密相反 (so decryption starts with S⁻¹, with P⁻¹ "
                       "between each two: the steps in the reverse order).")
            .arg(mirror_.encryption.rounds)
            .arg(pairs.join(QStringLiteral(", "))));
}

}  // namespace jiami
