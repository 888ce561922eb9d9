// SPDX-License-Identifier: MIT
#include "lab/network_widget.h"

#include <QPainter>
#include <algorithm>

#include "lab/lab_palette.h"
#include "lab/lab_text.h"

namespace jiami {

NetworkWidget::NetworkWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("阈值网络 threshold network"));
    setFocusPolicy(Qt::TabFocus);  // so that a screen reader reaches its text
}

// Turns the list of fixed points into one flag per unit, so that painting can look a unit up by
// its index. The old flags are cleared first, or marks from an earlier call would remain. Values
// outside 0..255 are dropped, since they name none of the 256 units.
void NetworkWidget::SetNetwork(const ColumnNetwork& network, const std::vector<int>& fixedPoints) {
    network_ = network;
    std::fill(fixed_.begin(), fixed_.end(), false);
    for (int v : fixedPoints) {
        if (v >= 0 && v < 256) {
            fixed_[static_cast<std::size_t>(v)] = true;
        }
    }
    // Has to follow the assignment to network_, which it reads.
    UpdateAccessibleText();
    update();
}

QSize NetworkWidget::sizeHint() const {
    const int text = fontMetrics().height();
    return QSize(16 * 30 + 26 * text, 16 * 30 + 5 * text + LegendGap);
}

QSize NetworkWidget::minimumSizeHint() const {
    const int text = fontMetrics().height();
    return QSize(16 * 16 + 26 * text, 16 * 16 + 5 * text + LegendGap);
}

// ---------------------------------------------------------------- geometry

NetworkWidget::Geometry NetworkWidget::Layout() const {
    Geometry g;
    g.text = fontMetrics().height();
    const int t = g.text;
    // Above the grid two lines of captions, below it the column labels and the legend.
    g.side = std::max(6, std::min((width() - 26 * t) / 16, (height() - 5 * t - LegendGap) / 16));
    g.bitSide = std::max(t + 4, g.side);
    g.top = 3 * t;
    g.inLeft = 2 * t;
    g.gridLeft = g.inLeft + g.bitSide + 6 * t;
    g.outLeft = g.gridLeft + 16 * g.side + 5 * t;
    g.bitsTop = g.top + (16 * g.side - 8 * g.bitSide) / 2;
    return g;
}

QRect NetworkWidget::Geometry::InputBit(int row) const {
    return QRect(inLeft, bitsTop + row * bitSide, bitSide, bitSide);
}

QRect NetworkWidget::Geometry::OutputBit(int bit) const {
    return QRect(outLeft, bitsTop + bit * bitSide, bitSide, bitSide);
}

// Units are numbered along the rows: unit 35 is in row 35 / 16 = 2, column 35 % 16 = 3.
QRect NetworkWidget::Geometry::Unit(int unit) const {
    return QRect(gridLeft + (unit % 16) * side, top + (unit / 16) * side, side, side);
}

QRect NetworkWidget::Geometry::InCaption() const {
    return QRect(0, 0, gridLeft - 2 * text, top - 4);
}

// As wide as the gap between the input and output captions, so that it is never cut.
QRect NetworkWidget::Geometry::GridCaption() const {
    return QRect(gridLeft - 2 * text, 0, 16 * side + 3 * text, top - 4);
}

QRect NetworkWidget::Geometry::OutCaption() const {
    return QRect(outLeft - text, 0, 12 * text, top - 4);
}

// Works the layout out afresh, so the answer fits the current size and font, not those of the last
// paint.
QRect NetworkWidget::UnitRect(int unit) const {
    return Layout().Unit(unit);
}

// ---------------------------------------------------------------- painting

void NetworkWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Taken from the widget's palette at each paint, so a changed palette shows with the next one.
    const LabPalette colours = LabPalette::Of(palette());
    const Geometry g = Layout();
    DrawCaptions(painter, g, colours);
    DrawInputs(painter, g, colours);
    DrawUnits(painter, g, colours);
    DrawOutputs(painter, g, colours);
    DrawLegend(painter, g, colours);
}

void NetworkWidget::DrawCaptions(QPainter& painter, const Geometry& g,
                                 const LabPalette& colours) const {
    painter.setPen(colours.ink);
    painter.drawText(g.InCaption(), Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("输入列 column\nin: %1").arg(Hex2(network_.in)));
    painter.drawText(g.GridCaption(), Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("匹配层 matching layer\n256 个单元 units, 阈值 threshold 7"));
    painter.drawText(g.OutCaption(), Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("输出层 output layer\nout: %1").arg(Hex2(network_.out)));
}

// The column's bits, row r = bit r of the value, as +-1.
void NetworkWidget::DrawInputs(QPainter& painter, const Geometry& g,
                               const LabPalette& colours) const {
    // Bit 0 is at the top: for an input of 0x05 the rows r0 and r2 show +1 and the other six -1.
    for (int r = 0; r < 8; ++r) {
        const QRect cell = g.InputBit(r);
        const bool set = (network_.in >> r) & 1;
        const QColor fill = set ? colours.set : colours.clear;
        painter.fillRect(cell, fill);
        painter.setPen(TextOn(fill));
        painter.drawText(cell, Qt::AlignCenter, set ? QStringLiteral("+1") : QStringLiteral("-1"));
        painter.setPen(colours.ink);
        painter.drawText(QRect(0, cell.top(), g.inLeft - 4, g.bitSide),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("r%1").arg(r));
    }
}

// The units shaded by their sums, the fired unit framed; its lines to the output layer start at
// the grid's right edge, on the fired unit's row (marked there), so that they cross no unit.
void NetworkWidget::DrawUnits(QPainter& painter, const Geometry& g,
                              const LabPalette& colours) const {
    for (int j = 0; j < 256; ++j) {
        painter.fillRect(g.Unit(j), colours.Sum(network_.matchSums[static_cast<std::size_t>(j)]));
    }
    const QRect fired = network_.firedUnit >= 0 ? g.Unit(network_.firedUnit) : QRect();
    if (fired.isValid()) {
        const int edge = g.gridLeft + 16 * g.side + 2;
        const int y = fired.center().y();
        const int m = std::max(3, g.text / 3);  // the row's mark, pointing at the grid
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.difference);
        painter.drawPolygon(
            QPolygon({QPoint(edge, y), QPoint(edge + 2 * m, y - m), QPoint(edge + 2 * m, y + m)}));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colours.difference, 2));
        for (int k = 0; k < 8; ++k) {
            painter.drawLine(edge + 2 * m, y, g.outLeft - 2, g.OutputBit(k).center().y());
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    const bool numbers = g.side >= 2 * fontMetrics().horizontalAdvance(u'8');
    for (int j = 0; j < 256; ++j) {
        const QRect cell = g.Unit(j);
        const int sum = network_.matchSums[static_cast<std::size_t>(j)];
        painter.setPen(colours.paper);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        if (numbers) {
            painter.setPen(TextOn(colours.Sum(sum)));
            painter.drawText(cell, Qt::AlignCenter, QString::number(sum));
        }
        if (fixed_[static_cast<std::size_t>(j)]) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colours.fixedPoint);
            const int corner = std::max(4, g.side / 3);
            painter.drawPolygon(
                QPolygon({cell.topRight() + QPoint(1, 0), cell.topRight() + QPoint(1 - corner, 0),
                          cell.topRight() + QPoint(1, corner)}));
            painter.setBrush(Qt::NoBrush);
        }
    }
    // Unit j is row j / 16 and column j % 16: its number in hex is the row's digit, then the
    // column's, as the grid's labels give them.
    painter.setPen(colours.ink);
    for (int i = 0; i < 16; ++i) {
        painter.drawText(QRect(g.gridLeft + i * g.side, g.top + 16 * g.side, g.side, g.text),
                         Qt::AlignCenter, QStringLiteral("_%1").arg(i, 0, 16));
        painter.drawText(QRect(g.gridLeft - 2 * g.text, g.top + i * g.side, 2 * g.text - 2, g.side),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1_").arg(i, 0, 16));
    }
    if (fired.isValid()) {
        painter.setPen(QPen(colours.ink, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(fired.adjusted(-1, -1, 1, 1));
    }
}

// The output bits with the sum that made each: the fired unit's weight, +1 or -1.
void NetworkWidget::DrawOutputs(QPainter& painter, const Geometry& g,
                                const LabPalette& colours) const {
    for (int k = 0; k < 8; ++k) {
        const QRect cell = g.OutputBit(k);
        const int sum = network_.outputSums[static_cast<std::size_t>(k)];
        // A sum above zero is shown as 1, zero or less as 0. The out value in the caption is the
        // network's own and is not put together from these cells.
        const bool set = sum > 0;
        const QColor fill = set ? colours.set : colours.clear;
        painter.fillRect(cell, fill);
        painter.setPen(TextOn(fill));
        painter.drawText(cell, Qt::AlignCenter, QString::number(set ? 1 : 0));
        painter.setPen(colours.ink);
        painter.drawText(
            QRect(cell.right() + 6, cell.top(), 10 * g.text, g.bitSide),
            Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("位 bit %1: 和 sum %2%3").arg(k).arg(sum > 0 ? "+" : "").arg(sum));
    }
}

void NetworkWidget::DrawLegend(QPainter& painter, const Geometry& g,
                               const LabPalette& colours) const {
    const int top = g.LegendTop();
    const int t = g.text;
    int x = g.inLeft;  // the whole width: from the grid's left it would be cut in a narrow view
    for (int sum = -8; sum <= 8; sum += 2) {
        painter.fillRect(QRect(x, top, t, t), colours.Sum(sum));
        painter.setPen(colours.ink);
        painter.drawText(QRect(x + t + 2, top, 2 * t, t), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(sum));
        x += 3 * t;
    }
    // The mark on a unit's shade, as the grid shows it.
    painter.fillRect(QRect(x, top, t, t), colours.Sum(-8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.fixedPoint);
    painter.drawPolygon(
        QPolygon({QPoint(x + t, top), QPoint(x + t / 2, top), QPoint(x + t, top + t / 2)}));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(colours.ink);
    painter.drawText(QRect(x + t + 4, top, 12 * t, t), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("S盒不动点 S-box fixed point"));
}

// ---------------------------------------------------------------- accessibility

void NetworkWidget::UpdateAccessibleText() {
    QString text = QStringLiteral("输入列 column in %1; ").arg(Hex2(network_.in));
    // Without a fired unit this part is left out, and matchSums is not indexed with a negative
    // number.
    if (network_.firedUnit >= 0) {
        text += QStringLiteral("单元 unit %1 的和 sum %2 (fires); ")
                    .arg(Hex2(network_.firedUnit))
                    .arg(network_.matchSums[static_cast<std::size_t>(network_.firedUnit)]);
    }
    QStringList sums;
    for (int k = 0; k < 8; ++k) {
        sums << QString::number(network_.outputSums[static_cast<std::size_t>(k)]);
    }
    text += QStringLiteral("输出 out %1, 输出和 output sums %2")
                .arg(Hex2(network_.out), sums.join(QStringLiteral(", ")));
    setAccessibleDescription(text);
}

}  // namespace jiami
