// SPDX-License-Identifier: MIT
#include "lab/sbox_table_widget.h"

#include <QPainter>
#include <algorithm>

#include "lab/lab_palette.h"
#include "lab/lab_text.h"

namespace jiami {

SboxTableWidget::SboxTableWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("S盒 S-box"));
    setFocusPolicy(Qt::TabFocus);  // so that a screen reader reaches its text
    // A smaller face than the lab's, so that the network above keeps its room.
    QFont small = font();
    if (small.pointSizeF() > 0) {
        small.setPointSizeF(small.pointSizeF() * 0.85);
    } else {
        small.setPixelSize(std::max(8, small.pixelSize() * 85 / 100));
    }
    setFont(small);
}

void SboxTableWidget::SetTable(const std::array<int, 256>& table, const QString& title, int lit,
                               int framed) {
    table_ = table;
    title_ = title;
    lit_ = lit;
    framed_ = framed;
    if (lit >= 0 && lit < 256) {
        setAccessibleDescription(SboxEntryText(title, lit, table[static_cast<std::size_t>(lit)]));
    }
    update();
}

QSize SboxTableWidget::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const int width = metrics.horizontalAdvance(QStringLiteral("00")) + 8;
    // Sixteen cells and one header each way, plus a margin of 2 pixels on both sides. A cell 22
    // pixels wide gives 17 * 22 + 4 = 378.
    return QSize(17 * width + 4, 17 * (metrics.height() + 2) + 4);
}

QSize SboxTableWidget::minimumSizeHint() const {
    return sizeHint();
}

SboxTableWidget::Geometry SboxTableWidget::Layout() const {
    Geometry g;
    g.text = fontMetrics().height();
    // Cells grow with the widget but stay wide enough for two digits; the same holds for the
    // height below.
    g.width =
        std::max(fontMetrics().horizontalAdvance(QStringLiteral("00")) + 8, (width() - 4) / 17);
    g.height = std::max(g.text + 2, (height() - 4) / 17);
    g.origin = QPoint(2 + g.width, 2 + g.height);
    return g;
}

QRect SboxTableWidget::Geometry::Cell(int value) const {
    // The high digit picks the row and the low digit the column: 0x2a is 42, so column 42 % 16 =
    // 10 and row 42 / 16 = 2.
    return QRect(origin.x() + (value % 16) * width, origin.y() + (value / 16) * height, width,
                 height);
}

QRect SboxTableWidget::CellRect(int value) const {
    return Layout().Cell(value);
}

void SboxTableWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const LabPalette colours = LabPalette::Of(palette());
    const Geometry g = Layout();
    painter.setPen(colours.ink);
    // The two hex digits of a value: the row's, then the column's.
    for (int i = 0; i < 16; ++i) {
        painter.drawText(
            QRect(g.origin.x() + i * g.width, g.origin.y() - g.height, g.width, g.height),
            Qt::AlignCenter, QStringLiteral("_%1").arg(i, 0, 16));
        painter.drawText(QRect(2, g.origin.y() + i * g.height, g.width - 2, g.height),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1_").arg(i, 0, 16));
    }
    for (int v = 0; v < 256; ++v) {
        const QRect cell = g.Cell(v);
        const int image = table_[static_cast<std::size_t>(v)];
        const QColor fill = v == lit_ ? colours.difference : colours.paper;
        painter.fillRect(cell, fill);
        painter.setPen(colours.line);
        // An outline one pixel wide reaches a pixel past its rectangle, so it is shrunk to stay
        // within the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(v == lit_ ? TextOn(fill) : colours.ink);
        painter.drawText(cell, Qt::AlignCenter, Hex2(image));
        // A value that maps to itself gets a triangle in its top right corner. QRect::topRight
        // lies one pixel inside the true edge, hence the added 1.
        if (image == v) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colours.fixedPoint);
            const int corner = std::max(4, g.height / 3);
            painter.drawPolygon(
                QPolygon({cell.topRight() + QPoint(1, 0), cell.topRight() + QPoint(1 - corner, 0),
                          cell.topRight() + QPoint(1, corner)}));
            // Otherwise the next cell's drawRect would be filled with the fixed-point colour.
            painter.setBrush(Qt::NoBrush);
        }
    }
    // Drawn after all the cells, so that no neighbour's fill covers the frame.
    if (framed_ >= 0 && framed_ < 256) {
        painter.setPen(QPen(colours.chosen, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(g.Cell(framed_).adjusted(1, 1, -1, -1));
    }
}

}  // namespace jiami
