// SPDX-License-Identifier: MIT
#include "lab/seed_build_page.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <array>
#include <numeric>
#include <utility>

#include "cipher/table_draws.h"
#include "lab/lab_accessibility.h"
#include "lab/lab_widgets.h"

namespace jiami {

SeedBuildPage::SeedBuildPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("seedBuildPage"));
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    seed_ = new QSpinBox;
    seed_->setObjectName(QStringLiteral("buildSeed"));
    seed_->setRange(0, 2147483647);
    step_ = new QSlider(Qt::Horizontal);
    step_->setObjectName(QStringLiteral("buildStep"));
    step_->setRange(0, 402);
    controls->addWidget(NamingLabel(QStringLiteral("种子 seed"), seed_));
    controls->addWidget(seed_);
    controls->addWidget(NamingLabel(QStringLiteral("交换 swaps made"), step_));
    controls->addWidget(step_, 1);
    layout->addLayout(controls);
    swap_ = WrappingLabel();
    swap_->setObjectName(QStringLiteral("buildSwap"));
    layout->addWidget(swap_);
    tables_ = WrappingLabel();
    tables_->setObjectName(QStringLiteral("buildTables"));
    tables_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(tables_);
    layout->addStretch();
    connect(seed_, &QSpinBox::valueChanged, this, &SeedBuildPage::Show);
    connect(step_, &QSlider::valueChanged, this, &SeedBuildPage::Show);
    Show();
}

void SeedBuildPage::Show() {
    const std::vector<TableSwap> swaps = TableSwaps(static_cast<std::uint32_t>(seed_->value()));
    std::array<int, 64> p{};
    std::array<int, 256> s{};
    std::iota(p.begin(), p.end(), 0);
    std::iota(s.begin(), s.end(), 0);
    const int made = step_->value();
    for (int k = 0; k < made; ++k) {
        const TableSwap& t = swaps[static_cast<std::size_t>(k)];
        if (t.substitution) {
            std::swap(s[static_cast<std::size_t>(t.a)], s[static_cast<std::size_t>(t.b)]);
        } else {
            std::swap(p[static_cast<std::size_t>(t.a)], p[static_cast<std::size_t>(t.b)]);
        }
    }
    QString last = QStringLiteral("单位置换 The identity: no swap made yet.");
    int a = -1;
    int b = -1;
    bool substitution = false;
    if (made > 0) {
        const TableSwap& t = swaps[static_cast<std::size_t>(made - 1)];
        a = t.a;
        b = t.b;
        substitution = t.substitution;
        last =
            QStringLiteral(
                "第 %1 次交换 Swap %1 of 402: Random(%2) drew %3 and %4, so %5[%3] and "
                "%5[%4] traded places%6.")
                .arg(made)
                .arg(t.substitution ? 255 : 63)
                .arg(t.a)
                .arg(t.b)
                .arg(t.substitution ? QStringLiteral("S") : QStringLiteral("P"))
                .arg(t.a == t.b ? QStringLiteral(" (the same place: nothing changed)") : QString());
    }
    int pInPlace = 0;
    int sInPlace = 0;
    for (int j = 0; j < 64; ++j) {
        pInPlace += p[static_cast<std::size_t>(j)] == j ? 1 : 0;
    }
    for (int j = 0; j < 256; ++j) {
        sInPlace += s[static_cast<std::size_t>(j)] == j ? 1 : 0;
    }
    swap_->setText(
        last + QStringLiteral("\n前 201 次交换 P, 后 201 次交换 S: the first 201 swaps shuffle the "
                              "bit permutation, the next 201 the S-box. The draws are Random(63) "
                              "and Random(255), 0..62 and 0..254, so P[63] = 63 and S[255] = 255 "
                              "never move. Still in place: %1 of 64 bits, %2 of 256 values.")
                   .arg(pInPlace)
                   .arg(sInPlace));
    auto mark = [](bool swapped, const QString& text) {
        return swapped ? QLatin1Char('[') + text + QLatin1Char(']')
                       : QLatin1Char(' ') + text + QLatin1Char(' ');
    };
    QString text = QStringLiteral("P (output bit j takes input bit P[j]), row j = 8r .. 8r+7:\n");
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const int j = 8 * r + c;
            text += mark(!substitution && (j == a || j == b),
                         QStringLiteral("%1").arg(p[static_cast<std::size_t>(j)], 2));
        }
        text += QLatin1Char('\n');
    }
    text += QStringLiteral("\nS (S[v] for v = 16h + l, in hex):\n");
    for (int h = 0; h < 16; ++h) {
        for (int l = 0; l < 16; ++l) {
            const int v = 16 * h + l;
            text += mark(
                substitution && (v == a || v == b),
                QStringLiteral("%1").arg(s[static_cast<std::size_t>(v)], 2, 16, QLatin1Char('0')));
        }
        text += QLatin1Char('\n');
    }
    tables_->setText(text);
}

}  // namespace jiami
