// SPDX-License-Identifier: MIT
#include "lab/wire_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cstdlib>

namespace jiami {

WireWidget::WireWidget(QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < 64; ++i) {
        destination_[static_cast<std::size_t>(i)] = i;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WireWidget::SetWires(const std::array<int, 64>& destination, int chosenBit) {
    destination_ = destination;
    chosen_ = chosenBit;
    update();
}

QSize WireWidget::sizeHint() const {
    return QSize(64 * 14 + 7 * 12 + 40, 420);
}

QSize WireWidget::minimumSizeHint() const {
    return QSize(64 * 8 + 7 * 6 + 40, 220);
}

int WireWidget::X(int bit) const {
    // Eight bytes of eight bits, a gap between bytes; bit 0 at the left.
    const double usable = width() - 40.0;
    const double step = usable / (64 + 7 * 0.8);
    return 20 + static_cast<int>(step * (bit + 0.8 * (bit / 8)) + step / 2);
}

QPoint WireWidget::InputPoint(int bit) const {
    return QPoint(X(bit), 3 * fontMetrics().height());
}

QPoint WireWidget::OutputPoint(int bit) const {
    return QPoint(X(bit), height() - 3 * fontMetrics().height());
}

void WireWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const int reach = std::max(4, (X(1) - X(0)) / 2);
    for (int bit = 0; bit < 64; ++bit) {
        if (std::abs(p.x() - X(bit)) <= reach) {
            const bool top = std::abs(p.y() - InputPoint(bit).y()) <= 2 * reach;
            const bool bottom = std::abs(p.y() - OutputPoint(bit).y()) <= 2 * reach;
            if (top) {
                emit BitClicked(bit);
            } else if (bottom) {
                for (int i = 0; i < 64; ++i) {
                    if (destination_[static_cast<std::size_t>(i)] == bit) {
                        emit BitClicked(i);
                    }
                }
            }
            return;
        }
    }
}

void WireWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const int text = fontMetrics().height();
    const int dot = std::max(3, (X(1) - X(0)) / 3);

    auto wire = [&](int i) {
        const QPoint a = InputPoint(i);
        const QPoint b = OutputPoint(destination_[static_cast<std::size_t>(i)]);
        QPainterPath path(a);
        const int mid = (a.y() + b.y()) / 2;
        path.cubicTo(QPoint(a.x(), mid), QPoint(b.x(), mid), b);
        painter.drawPath(path);
    };
    painter.setPen(QPen(QColor(150, 160, 175, 140), 1));
    for (int i = 0; i < 64; ++i) {
        if (i != chosen_) {
            wire(i);
        }
    }
    painter.setPen(QPen(QColor(214, 39, 40), 3));
    wire(chosen_);

    const int chosenOut = destination_[static_cast<std::size_t>(chosen_)];
    for (int bit = 0; bit < 64; ++bit) {
        for (const bool top : {true, false}) {
            const QPoint p = top ? InputPoint(bit) : OutputPoint(bit);
            const bool chosen = top ? bit == chosen_ : bit == chosenOut;
            painter.setPen(Qt::NoPen);
            painter.setBrush(chosen ? QColor(214, 39, 40) : ink);
            painter.drawEllipse(p, dot, dot);
        }
        if (bit % 8 == 0 || bit == 63) {
            painter.setPen(ink);
            painter.drawText(QRect(X(bit) - text, InputPoint(bit).y() - 2 * text, 2 * text, text),
                             Qt::AlignCenter, QString::number(bit));
            painter.drawText(QRect(X(bit) - text, OutputPoint(bit).y() + text, 2 * text, text),
                             Qt::AlignCenter, QString::number(bit));
        }
    }
    painter.setPen(ink);
    painter.drawText(QRect(0, 0, width(), text), Qt::AlignHCenter,
                     QStringLiteral("置换前的位 bits before the permutation"));
    painter.drawText(QRect(0, height() - text - 2, width(), text), Qt::AlignHCenter,
                     QStringLiteral("置换后的位 bits after the permutation"));
}

}  // namespace jiami
