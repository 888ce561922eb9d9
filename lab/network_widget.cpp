// SPDX-License-Identifier: MIT
#include "lab/network_widget.h"

#include <QPainter>
#include <algorithm>

namespace jiami {

namespace {

const QColor Fired(214, 39, 40);
const QColor SetBit(40, 44, 52);
const QColor ClearBit(238, 238, 232);
const QColor FixedPoint(44, 160, 44);

}  // namespace

QColor SumColour(int sum) {
    if (sum >= 8) {
        return Fired;
    }
    // -8 .. 6 from near white to a deep blue.
    const double t = std::clamp((sum + 8) / 14.0, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(0.96 - 0.85 * t), static_cast<float>(0.97 - 0.6 * t),
                            static_cast<float>(1.0 - 0.35 * t));
}

NetworkWidget::NetworkWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void NetworkWidget::SetNetwork(const ColumnNetwork& network, const std::vector<int>& fixedPoints) {
    network_ = network;
    std::fill(fixed_.begin(), fixed_.end(), false);
    for (int v : fixedPoints) {
        if (v >= 0 && v < 256) {
            fixed_[static_cast<std::size_t>(v)] = true;
        }
    }
    update();
}

QSize NetworkWidget::sizeHint() const {
    const int text = fontMetrics().height();
    return QSize(16 * 30 + 26 * text, 16 * 30 + 5 * text);
}

QSize NetworkWidget::minimumSizeHint() const {
    const int text = fontMetrics().height();
    return QSize(16 * 16 + 26 * text, 16 * 16 + 5 * text);
}

void NetworkWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ink = palette().color(QPalette::WindowText);
    const int text = fontMetrics().height();
    const int side = std::max(6, std::min((width() - 26 * text) / 16, (height() - 5 * text) / 16));
    const int bitSide = std::max(text + 4, side);
    const int top = 3 * text;
    const int inLeft = 2 * text;
    const int gridLeft = inLeft + bitSide + 6 * text;
    const int outLeft = gridLeft + 16 * side + 5 * text;
    const int bitsTop = top + (16 * side - 8 * bitSide) / 2;

    painter.setPen(ink);
    painter.drawText(QRect(0, 0, gridLeft - 2 * text, top - 4), Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("输入列 column\nin: %1").arg(network_.in, 2, 16, QChar(u'0')));
    painter.drawText(QRect(gridLeft, 0, 16 * side, top - 4), Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("匹配层 matching layer: 256 个单元 units, 阈值 threshold 7"));
    painter.drawText(
        QRect(outLeft - text, 0, 12 * text, top - 4), Qt::AlignLeft | Qt::AlignBottom,
        QStringLiteral("输出层 output layer\nout: %1").arg(network_.out, 2, 16, QChar(u'0')));

    // The column's bits, row r = bit r of the value, as +-1.
    for (int r = 0; r < 8; ++r) {
        const QRect cell(inLeft, bitsTop + r * bitSide, bitSide, bitSide);
        const bool set = (network_.in >> r) & 1;
        painter.fillRect(cell, set ? SetBit : ClearBit);
        painter.setPen(set ? Qt::white : ink);
        painter.drawText(cell, Qt::AlignCenter, set ? QStringLiteral("+1") : QStringLiteral("-1"));
        painter.setPen(ink);
        painter.drawText(QRect(0, cell.top(), inLeft - 4, bitSide),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("r%1").arg(r));
    }
    // The units, j = 16 * row + column, each shaded by its sum.
    const QRect fired = network_.firedUnit >= 0
                            ? QRect(gridLeft + (network_.firedUnit % 16) * side,
                                    top + (network_.firedUnit / 16) * side, side, side)
                            : QRect();
    for (int j = 0; j < 256; ++j) {
        const QRect cell(gridLeft + (j % 16) * side, top + (j / 16) * side, side, side);
        const int sum = network_.matchSums[static_cast<std::size_t>(j)];
        painter.fillRect(cell, SumColour(sum));
        painter.setPen(QColor(255, 255, 255));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        if (side >= 2 * fontMetrics().horizontalAdvance(u'8')) {
            painter.setPen(sum >= 2 ? Qt::white : ink);
            painter.drawText(cell, Qt::AlignCenter, QString::number(sum));
        }
        if (fixed_[static_cast<std::size_t>(j)]) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(FixedPoint);
            const int corner = std::max(4, side / 3);
            painter.drawPolygon(
                QPolygon({cell.topRight() + QPoint(1, 0), cell.topRight() + QPoint(1 - corner, 0),
                          cell.topRight() + QPoint(1, corner)}));
            painter.setBrush(Qt::NoBrush);
        }
    }
    for (int i = 0; i < 16; ++i) {
        painter.setPen(ink);
        painter.drawText(QRect(gridLeft + i * side, top + 16 * side, side, text), Qt::AlignCenter,
                         QString::number(i, 16));
        painter.drawText(QRect(gridLeft - 2 * text, top + i * side, 2 * text - 2, side),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1_").arg(i, 0, 16));
    }
    if (fired.isValid()) {
        painter.setPen(QPen(Qt::black, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(fired.adjusted(-1, -1, 1, 1));
        painter.setPen(QPen(Fired, 2));
        for (int k = 0; k < 8; ++k) {
            painter.drawLine(fired.right() + 2, fired.center().y(), outLeft - 2,
                             bitsTop + k * bitSide + bitSide / 2);
        }
    }
    // The output bits with the sum that made each: the fired unit's weight, +1 or -1.
    for (int k = 0; k < 8; ++k) {
        const QRect cell(outLeft, bitsTop + k * bitSide, bitSide, bitSide);
        const int sum = network_.outputSums[static_cast<std::size_t>(k)];
        const bool set = sum > 0;
        painter.fillRect(cell, set ? SetBit : ClearBit);
        painter.setPen(set ? Qt::white : ink);
        painter.drawText(cell, Qt::AlignCenter, QString::number(set ? 1 : 0));
        painter.setPen(ink);
        painter.drawText(
            QRect(cell.right() + 6, cell.top(), 10 * text, bitSide),
            Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("位 bit %1: 和 sum %2%3").arg(k).arg(sum > 0 ? "+" : "").arg(sum));
    }
    // The legend.
    const int legendTop = top + 16 * side + text + 6;
    int x = gridLeft;
    for (int sum = -8; sum <= 8; sum += 2) {
        painter.fillRect(QRect(x, legendTop, text, text), SumColour(sum));
        painter.setPen(ink);
        painter.drawText(QRect(x + text + 2, legendTop, 2 * text, text),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(sum));
        x += 3 * text;
    }
    painter.fillRect(QRect(x, legendTop, text, text), ClearBit);
    painter.setPen(Qt::NoPen);
    painter.setBrush(FixedPoint);
    painter.drawPolygon(QPolygon({QPoint(x + text, legendTop), QPoint(x + text / 2, legendTop),
                                  QPoint(x + text, legendTop + text / 2)}));
    painter.setPen(ink);
    painter.drawText(QRect(x + text + 4, legendTop, 12 * text, text),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("S盒不动点 S-box fixed point"));
}

}  // namespace jiami
