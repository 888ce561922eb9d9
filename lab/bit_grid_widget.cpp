// SPDX-License-Identifier: MIT
#include "lab/bit_grid_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace jiami {

namespace {

const QColor SetBit(40, 44, 52);
const QColor ClearBit(238, 238, 232);
const QColor Dependency(242, 153, 0);
const QColor Difference(214, 39, 40);
const QColor Chosen(31, 119, 180);

}  // namespace

BitGridWidget::BitGridWidget(bool compact, QWidget* parent) : QWidget(parent), compact_(compact) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
    if (compact_) {
        setFixedSize(sizeHint());
    }
}

void BitGridWidget::SetGrid(const StateGrid& grid) {
    grid_ = grid;
    setToolTip(grid_.title);
    update();
}

QSize BitGridWidget::sizeHint() const {
    const int text = fontMetrics().height();
    return compact_ ? QSize(8 * 12 + 4, 8 * 12 + text + 6)
                    : QSize(8 * 36 + 5 * text + 10, 8 * 36 + 4 * text + 16);
}

QSize BitGridWidget::minimumSizeHint() const {
    const int text = fontMetrics().height();
    return compact_ ? QSize(8 * 9 + 4, 8 * 9 + text + 6)
                    : QSize(std::max(8 * 18 + 5 * text + 10, 22 * text), 8 * 18 + 4 * text + 16);
}

void BitGridWidget::SetCurrent(bool current) {
    if (current != current_) {
        current_ = current;
        update();
    }
}

int BitGridWidget::Cell() const {
    const int text = fontMetrics().height();
    const int width = compact_ ? this->width() - 4 : this->width() - 5 * text - 10;
    const int height = compact_ ? this->height() - text - 6 : this->height() - 4 * text - 16;
    return std::max(4, std::min(width, height) / 8);
}

QPoint BitGridWidget::Origin() const {
    const int text = fontMetrics().height();
    return compact_ ? QPoint(2, text + 4) : QPoint(2 * text, 2 * text + 6);
}

QRect BitGridWidget::CellRect(int bit) const {
    const int cell = Cell();
    const int row = bit / 8;
    const int column = bit % 8;
    // Column 0 (the least significant bit) on the right, as a byte is written.
    return QRect(Origin() + QPoint((7 - column) * cell, row * cell), QSize(cell, cell));
}

int BitGridWidget::BitAt(QPoint point) const {
    for (int bit = 0; bit < 64; ++bit) {
        if (CellRect(bit).contains(point)) {
            return bit;
        }
    }
    return -1;
}

void BitGridWidget::mousePressEvent(QMouseEvent* event) {
    const int bit = BitAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && bit >= 0) {
        emit BitClicked(bit);
    }
}

void BitGridWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int cell = Cell();
    const int text = fontMetrics().height();
    const QColor lit = grid_.showDifference ? Difference : Dependency;
    if (current_) {
        painter.fillRect(rect(), QColor(219, 233, 246));
    }

    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 0, width(), text + 2), Qt::AlignLeft | Qt::AlignVCenter,
                     compact_ ? grid_.shortTitle : grid_.title);
    // The clear cells in one fill, then the set ones; the lines between cells in one call.
    const QPoint o = Origin();
    painter.fillRect(QRect(o, QSize(8 * cell, 8 * cell)), ClearBit);
    const int m = std::max(1, cell / 6);
    for (int bit = 0; bit < 64; ++bit) {
        const QRect r = CellRect(bit);
        const bool set = grid_.Bit(bit / 8, bit % 8);
        if (set) {
            painter.fillRect(r, SetBit);
        }
        if ((grid_.lit >> bit) & 1) {
            // A lit bit keeps its value readable: a coloured inner square.
            painter.fillRect(r.adjusted(m, m, -m, -m), lit);
            if (set && cell >= 10) {
                painter.fillRect(r.adjusted(3 * m, 3 * m, -3 * m, -3 * m), SetBit);
            }
        }
    }
    QList<QLine> lines;
    for (int i = 0; i <= 8; ++i) {
        lines << QLine(o.x() + i * cell, o.y(), o.x() + i * cell, o.y() + 8 * cell)
              << QLine(o.x(), o.y() + i * cell, o.x() + 8 * cell, o.y() + i * cell);
    }
    painter.setPen(QColor(160, 160, 160));
    painter.drawLines(lines);
    for (int bit = 0; bit < 64; ++bit) {
        if ((grid_.chosen >> bit) & 1) {
            painter.setPen(QPen(Chosen, std::max(2, cell / 8)));
            painter.drawRect(CellRect(bit).adjusted(1, 1, -2, -2));
        }
    }
    if (compact_) {
        return;
    }
    // Row labels, each byte in hex, the text, and the column values.
    painter.setPen(palette().color(QPalette::WindowText));
    const QString hex = grid_.Hex();
    for (int row = 0; row < 8; ++row) {
        const QRect label(0, o.y() + row * cell, o.x() - 4, cell);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::number(row));
        const QRect byte(o.x() + 8 * cell + 6, o.y() + row * cell, 3 * text, cell);
        painter.drawText(byte, Qt::AlignLeft | Qt::AlignVCenter, hex.mid(2 * row, 2));
    }
    for (int column = 0; column < 8; ++column) {
        const QRect top(o.x() + (7 - column) * cell, o.y() - text - 2, cell, text);
        painter.drawText(top, Qt::AlignCenter, QString::number(column));
        const QRect value(o.x() + (7 - column) * cell, o.y() + 8 * cell + 2, cell, text);
        painter.drawText(value, Qt::AlignCenter,
                         QStringLiteral("%1").arg(grid_.ColumnValue(column), 2, 16, QChar(u'0')));
    }
    const int below = o.y() + 8 * cell + text + 4;
    painter.drawText(QRect(0, below, width(), text + 2), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("hex %1   GBK \"%2\"").arg(hex, grid_.Text()));
}

}  // namespace jiami
