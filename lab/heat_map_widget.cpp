// SPDX-License-Identifier: MIT
#include "lab/heat_map_widget.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "lab/lab_palette.h"

namespace jiami {

HeatMapWidget::HeatMapWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("严格雪崩矩阵 strict-avalanche matrix"));
    setFocusPolicy(Qt::TabFocus);  // so that a screen reader reaches its text
}

void HeatMapWidget::SetMatrix(const SacMatrix& matrix, const QString& caption) {
    matrix_ = matrix;
    // Must be set before the description is built below, as CellText gives the probability only
    // when has_ is true.
    has_ = true;
    caption_ = caption;
    // The text alternative: how far the matrix is from the ideal, and where it is furthest.
    double worst = 0.5;
    int at = 0;
    for (int i = 0; i < 64 * 64; ++i) {
        const double p =
            matrix_[static_cast<std::size_t>(i / 64)][static_cast<std::size_t>(i % 64)];
        // Distance counts in both directions, so 0.1 beats 0.8. The strict comparison keeps the
        // first of equal cells, and a matrix of exact 0.5s reports cell 0.
        if (std::abs(p - 0.5) > std::abs(worst - 0.5)) {
            worst = p;
            at = i;
        }
    }
    setAccessibleDescription(caption_ + QStringLiteral(". 离 0.5 最远 furthest from 0.5: ") +
                             CellText(at));
    update();
}

void HeatMapWidget::Clear(const QString& caption) {
    // The old matrix stays in memory; this flag alone keeps it from being painted or quoted in
    // tooltips.
    has_ = false;
    caption_ = caption;
    setAccessibleDescription(caption_);
    update();
}

QSize HeatMapWidget::sizeHint() const {
    // Room for cells 5 pixels wide plus the margins that Layout subtracts. The two must change
    // together, or the hinted size would no longer yield that cell size.
    return QSize(64 * 5 + 9 * fontMetrics().height(),
                 64 * 5 + 2 * fontMetrics().height() + CaptionRect().height() + 2);
}

QSize HeatMapWidget::minimumSizeHint() const {
    return QSize(64 * 3 + 9 * fontMetrics().height(),
                 64 * 3 + 2 * fontMetrics().height() + CaptionRect().height() + 2);
}

// ---------------------------------------------------------------- geometry

QRect HeatMapWidget::CaptionRect() const {
    return QRect(0, 0, width(), 2 * fontMetrics().lineSpacing() + 2);
}

HeatMapWidget::Geometry HeatMapWidget::Layout() const {
    Geometry g;
    g.text = fontMetrics().height();
    const int top = CaptionRect().height() + 2;
    // Left: the row axis's title and numbers; right: the colour scale; below: the column axis.
    g.side = std::max(1, std::min((width() - 9 * g.text) / 64, (height() - top - 2 * g.text) / 64));
    g.origin = QPoint(3 * g.text, top);
    return g;
}

QRect HeatMapWidget::CellRect(int row, int column) const {
    return Layout().Cell(row, column);
}

// The inverse of CellRect, with -1 for points outside the map. With 5-pixel cells, a point 12
// across and 7 down from the origin is column 2 of row 1, so cell 66.
int HeatMapWidget::CellAt(QPoint point) const {
    const Geometry g = Layout();
    if (!g.Map().contains(point)) {
        return -1;
    }
    const QPoint p = point - g.origin;
    return std::min(63, p.y() / g.side) * 64 + std::min(63, p.x() / g.side);
}

// Splits the cell number again: 66 becomes row 1, column 2. Without a matrix it names the two bits
// and leaves out the value.
QString HeatMapWidget::CellText(int cell) const {
    const int row = cell / 64;
    const int column = cell % 64;
    QString text = QStringLiteral("翻转输入位 flipped input bit %1, 输出位 output bit %2")
                       .arg(row)
                       .arg(column);
    if (has_) {
        text += QStringLiteral(": %1").arg(
            matrix_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)], 0, 'f', 4);
    }
    return text;
}

bool HeatMapWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int cell = CellAt(help->pos());
        if (cell >= 0) {
            const Geometry g = Layout();
            // Passing the cell's rectangle makes Qt hide the tip once the pointer leaves that
            // cell, so a tip does not linger over a neighbour with another value.
            QToolTip::showText(help->globalPos(), CellText(cell), this,
                               g.Cell(cell / 64, cell % 64));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------- painting

void HeatMapWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const LabPalette colours = LabPalette::Of(palette());
    // One geometry serves all three steps, which keeps the numbers and scale aligned with the
    // cells.
    const Geometry g = Layout();
    painter.setPen(colours.ink);
    painter.drawText(CaptionRect(), CaptionFlags(), caption_);
    DrawMap(painter, g, colours);
    DrawAxes(painter, g, colours);
    DrawScale(painter, g, colours);
}

void HeatMapWidget::DrawMap(QPainter& painter, const Geometry& g, const LabPalette& colours) const {
    if (has_) {
        for (int i = 0; i < 64; ++i) {
            for (int j = 0; j < 64; ++j) {
                painter.fillRect(
                    g.Cell(i, j),
                    colours.Probability(
                        matrix_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]));
            }
        }
    } else {
        painter.fillRect(g.Map(), colours.empty);
    }
    // Drawn after the cells, which would otherwise cover it. The rectangle is one pixel smaller
    // each way because drawRect extends one past its size, so the frame stays within the map.
    painter.setPen(colours.line);
    painter.drawRect(g.Map().adjusted(0, 0, -1, -1));
}

// Every 16th bit numbered on both axes; each axis named.
void HeatMapWidget::DrawAxes(QPainter& painter, const Geometry& g,
                             const LabPalette& colours) const {
    const int t = g.text;
    const QRect map = g.Map();
    painter.setPen(colours.ink);
    for (int b = 0; b < 64; b += 16) {
        painter.drawText(QRect(g.origin.x() - 2 * t, g.origin.y() + b * g.side, 2 * t - 2, t),
                         Qt::AlignRight | Qt::AlignTop, QString::number(b));
        painter.drawText(QRect(g.origin.x() + b * g.side, map.bottom() + 2, 2 * t, t),
                         Qt::AlignLeft | Qt::AlignTop, QString::number(b));
    }
    painter.drawText(QRect(g.origin.x(), map.bottom() + t + 2, map.width(), t), Qt::AlignHCenter,
                     QStringLiteral("输出位 j output bit"));
    // The turned coordinates apply to this title only; without the restore, the scale drawn next
    // would be rotated too.
    painter.save();
    painter.translate(0, map.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-map.height() / 2, 0, map.height(), t), Qt::AlignHCenter,
                     QStringLiteral("翻转的输入位 i flipped input bit"));
    painter.restore();
}

// The colour scale beside the map, 1.0 at the top.
void HeatMapWidget::DrawScale(QPainter& painter, const Geometry& g,
                              const LabPalette& colours) const {
    const QRect map = g.Map();
    const int t = g.text;
    const int left = map.right() + t;
    const int steps = 10;
    painter.setPen(colours.ink);
    // Eleven bands cover ten steps, from 1.0 at k = 0 through 0.5 at k = 5 to 0.0 at k = 10.
    for (int k = 0; k <= steps; ++k) {
        const double p = 1.0 - static_cast<double>(k) / steps;
        // Each top is computed from k, so rounding does not build up. The extra pixel closes gaps:
        // for a map 384 high the tops are 0, 34 and 69, and a band only 34 high would leave a line
        // bare before 69.
        const QRect cell(left, g.origin.y() + k * map.height() / (steps + 1), t,
                         map.height() / (steps + 1) + 1);
        painter.fillRect(cell, colours.Probability(p));
        // Only 1.0, 0.5 and 0.0 are numbered.
        if (k % 5 == 0) {
            painter.drawText(QRect(cell.right() + 4, cell.top(), 3 * t, cell.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, QString::number(p, 'f', 1));
        }
    }
}

}  // namespace jiami
