// SPDX-License-Identifier: MIT
#include "lab/heat_map_widget.h"

#include <QPainter>
#include <algorithm>

namespace jiami {

QColor ProbabilityColour(double p) {
    p = std::clamp(p, 0.0, 1.0);
    if (p < 0.5) {
        const double t = (0.5 - p) * 2;  // 0 at the ideal, 1 at "never flips"
        return QColor::fromRgbF(static_cast<float>(1 - 0.85 * t), static_cast<float>(1 - 0.6 * t),
                                1.0f);
    }
    const double t = (p - 0.5) * 2;
    return QColor::fromRgbF(1.0f, static_cast<float>(1 - 0.8 * t),
                            static_cast<float>(1 - 0.85 * t));
}

HeatMapWidget::HeatMapWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HeatMapWidget::SetMatrix(const SacMatrix& matrix, const QString& caption) {
    matrix_ = matrix;
    has_ = true;
    caption_ = caption;
    update();
}

void HeatMapWidget::Clear(const QString& caption) {
    has_ = false;
    caption_ = caption;
    update();
}

QSize HeatMapWidget::sizeHint() const {
    return QSize(64 * 5 + 8 * fontMetrics().height(),
                 64 * 5 + 2 * fontMetrics().height() + CaptionRect().height() + 2);
}

QSize HeatMapWidget::minimumSizeHint() const {
    return QSize(64 * 3 + 8 * fontMetrics().height(),
                 64 * 3 + 2 * fontMetrics().height() + CaptionRect().height() + 2);
}

QRect HeatMapWidget::CaptionRect() const {
    return QRect(0, 0, width(), 2 * fontMetrics().lineSpacing() + 2);
}

void HeatMapWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ink = palette().color(QPalette::WindowText);
    const int text = fontMetrics().height();
    const int top = CaptionRect().height() + 2;
    const int side =
        std::max(1, std::min((width() - 8 * text) / 64, (height() - top - 2 * text) / 64));
    const QPoint o(2 * text, top);

    painter.setPen(ink);
    painter.drawText(CaptionRect(), CaptionFlags(), caption_);
    const QRect map(o, QSize(64 * side, 64 * side));
    if (has_) {
        for (int i = 0; i < 64; ++i) {
            for (int j = 0; j < 64; ++j) {
                painter.fillRect(
                    QRect(o.x() + j * side, o.y() + i * side, side, side),
                    ProbabilityColour(
                        matrix_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]));
            }
        }
    } else {
        painter.fillRect(map, QColor(235, 235, 235));
    }
    painter.setPen(QColor(120, 120, 120));
    painter.drawRect(map.adjusted(0, 0, -1, -1));
    painter.setPen(ink);
    for (int b = 0; b < 64; b += 16) {
        painter.drawText(QRect(o.x() - 2 * text, o.y() + b * side, 2 * text - 2, text),
                         Qt::AlignRight | Qt::AlignTop, QString::number(b));
        painter.drawText(QRect(o.x() + b * side, map.bottom() + 2, 2 * text, text),
                         Qt::AlignLeft | Qt::AlignTop, QString::number(b));
    }
    painter.drawText(QRect(o.x(), map.bottom() + text + 2, map.width(), text), Qt::AlignHCenter,
                     QStringLiteral("输出位 j output bit"));
    // The colour scale.
    const int scaleLeft = map.right() + text;
    const int steps = 10;
    for (int k = 0; k <= steps; ++k) {
        const double p = 1.0 - static_cast<double>(k) / steps;
        const QRect cell(scaleLeft, o.y() + k * map.height() / (steps + 1), text,
                         map.height() / (steps + 1) + 1);
        painter.fillRect(cell, ProbabilityColour(p));
        if (k % 5 == 0) {
            painter.drawText(QRect(cell.right() + 4, cell.top(), 3 * text, cell.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, QString::number(p, 'f', 1));
        }
    }
}

}  // namespace jiami
