// SPDX-License-Identifier: MIT
#include "lab/differential_page.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "analysis/block_bits.h"
#include "analysis/differential_walk.h"
#include "analysis/weaknesses.h"
#include "lab/lab_accessibility.h"
#include "lab/lab_widgets.h"
#include "lab/sbox_tables_view.h"

namespace jiami {

namespace {

// Pairs encrypted at each round count: a spread of a few thousandths, drawn at once.
constexpr std::uint64_t LabPairs = 1 << 16;

QString Hex(std::uint64_t word) {
    return QString::fromStdString(BlockHex(WordBlock(word)));
}

}  // namespace

DifferentialPage::DifferentialPage(LabSession& session, QWidget* parent)
    : LabView(session, parent) {
    setObjectName(QStringLiteral("differentialPage"));
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    difference_ = new QLineEdit;
    difference_->setObjectName(QStringLiteral("inputDifference"));
    difference_->setPlaceholderText(QStringLiteral("16 hex digits; empty: the likeliest column"));
    rounds_ = new QSpinBox;
    rounds_->setObjectName(QStringLiteral("walkRounds"));
    rounds_->setRange(1, MaxRoundCount);
    rounds_->setValue(4);
    controls->addWidget(NamingLabel(QStringLiteral("输入差分 input difference"), difference_));
    controls->addWidget(difference_, 1);
    controls->addWidget(NamingLabel(QStringLiteral("轮 rounds"), rounds_));
    controls->addWidget(rounds_);
    layout->addLayout(controls);
    walk_ = WrappingLabel();
    walk_->setObjectName(QStringLiteral("walk"));
    walk_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(walk_);
    layout->addStretch();
    connect(difference_, &QLineEdit::editingFinished, this, &DifferentialPage::Refresh);
    connect(rounds_, &QSpinBox::valueChanged, this, &DifferentialPage::Refresh);
    RefreshOn(&LabSession::KeyChanged);
}

void DifferentialPage::Refresh() {
    const KeyTables& key = session_.Key().Tables();
    std::uint64_t difference = 0;
    if (const auto block = ParseBlockHex(difference_->text().trimmed().toStdString())) {
        difference = BlockWord(*block);
    }
    if (difference == 0) {
        difference = LikeliestColumnDifference(DifferenceTable(KeyByteSubstitution(key)));
    }
    const DifferentialWalk walk = WalkDifference(key, difference, rounds_->value(), LabPairs);
    QString text = QStringLiteral("输入差分 input difference %1, %2 pairs at each round count\n\n")
                       .arg(Hex(walk.inputDifference))
                       .arg(LabPairs);
    text += QStringLiteral("round  in                out               predicted  measured\n");
    for (const DifferentialRound& r : walk.rounds) {
        text += QStringLiteral("%1  %2  %3  %4  %5 (%6)\n")
                    .arg(r.round, 5)
                    .arg(Hex(r.inputDifference), Hex(r.outputDifference))
                    .arg(r.predicted, -9, 'g', 3)
                    .arg(r.measured, -8, 'g', 3)
                    .arg(r.followed);
        QString columns;
        for (int c = 0; c < 8; ++c) {
            const DifferentialColumn& col = r.columns[static_cast<std::size_t>(c)];
            if (col.in != 0) {
                columns += QStringLiteral("  列 column %1: %2 → %3 (%4/256)")
                               .arg(c)
                               .arg(col.in, 2, 16, QLatin1Char('0'))
                               .arg(col.out, 2, 16, QLatin1Char('0'))
                               .arg(col.count);
            }
        }
        text += QStringLiteral("      %1\n").arg(columns);
    }
    text += QStringLiteral(
        "\npredicted: the trail's probability, each active column's ddt[in][out]/256 over the "
        "rounds; measured: the share of pairs whose ciphertexts after that many rounds differ so. "
        "In round 1 the two agree within the spread; later, other trails to the same difference "
        "add to what is measured.");
    walk_->setText(text);
}

WeaknessFiguresPage::WeaknessFiguresPage(LabSession& session, QWidget* parent)
    : LabView(session, parent) {
    setObjectName(QStringLiteral("weaknessFiguresPage"));
    auto* layout = new QVBoxLayout(this);
    figures_ = WrappingLabel();
    figures_->setObjectName(QStringLiteral("weaknessFigures"));
    layout->addWidget(figures_);
    layout->addStretch();
    RefreshOn(&LabSession::KeyChanged);
}

void WeaknessFiguresPage::Refresh() {
    const KeyWeaknesses w = MeasureWeaknesses(session_.Key().Tables(), LabRandomSamples);
    QStringList classes;
    for (int c : w.oneRoundClasses) {
        classes << QString::number(c);
    }
    QStringList counts;
    for (int r : w.roundCounts) {
        counts << QString::number(r);
    }
    QString text;
    text += QStringLiteral("1. 一轮的分组 Blocks of one round: ") +
            (w.oneRoundClasses.empty()
                 ? QStringLiteral("no class of this key has digit 0.")
                 : QStringLiteral("classes %1 (%2 % of all blocks) are a bare column substitution.")
                       .arg(classes.join(QStringLiteral(", ")))
                       .arg(100 * w.oneRoundShare, 0, 'f', 0)) +
            QStringLiteral(
                " S[00] = %1: in one round eight spaces become %2, eight NULs %3%4. S "
                "leaves %5 of 256 values in place.\n\n")
                .arg(w.sboxOfZero, 2, 16, QLatin1Char('0'))
                .arg(QString::fromStdString(BlockHex(w.spacesInOneRound)),
                     QString::fromStdString(BlockHex(w.nulsInOneRound)),
                     w.sboxOfZero == 0 ? QStringLiteral(" (unchanged)") : QString())
                .arg(w.sboxFixedPoints);
    text += QStringLiteral(
                "2. 没有密钥混合 No key mixing: the key only picks S and P. FF..FF encrypts to "
                "itself at %1 of 10 round counts, under every key; P leaves %2 bit(s) in place "
                "(63 always). One known block fixes the seed.\n\n")
                .arg(w.invariantRoundCounts)
                .arg(w.permutationFixedBits);
    text +=
        QStringLiteral(
            "3. 按位置的轮数没有用 Position-dependent rounds do not help: round counts by index "
            "mod 7 are %1. Each r-round encryption is the 10-round one's state after r "
            "substitutions (checked at %2 of 10), so one pass of a seed tries all ten: the key "
            "space counts %3 bits, the search pays for %4.\n\n")
            .arg(counts.join(QLatin1Char(' ')))
            .arg(w.prefixRoundCounts)
            .arg(w.keyBits, 0, 'f', 1)
            .arg(w.searchBits, 0, 'f', 0);
    text += QStringLiteral(
                "4. S 盒的质量 The S-box's quality: differential uniformity %1 and largest linear "
                "bias %2, against %3 and %4 over %5 random permutations.")
                .arg(w.differentialUniformity)
                .arg(w.maxLinearBias)
                .arg(w.random.uniformity.mean, 0, 'f', 1)
                .arg(w.random.bias.mean, 0, 'f', 1)
                .arg(w.random.samples);
    figures_->setText(text);
}

}  // namespace jiami
