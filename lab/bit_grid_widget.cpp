// SPDX-License-Identifier: MIT
#include "lab/bit_grid_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "lab/lab_palette.h"

namespace jiami {

BitGridWidget::BitGridWidget(bool compact, QWidget* parent) : QWidget(parent), compact_(compact) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);  // Tab reaches a small grid too, for its text
    if (compact_) {
        setFixedSize(sizeHint());
    }
}

// Keeps a copy of the grid. The accessible text is renewed here and not while painting, so it is
// right even when the widget is not visible.
void BitGridWidget::SetGrid(const StateGrid& grid) {
    grid_ = grid;
    setToolTip(grid_.title);
    UpdateAccessibleText();
    update();
}

void BitGridWidget::SetCurrent(bool current) {
    if (current != current_) {
        current_ = current;
        update();
    }
}

// The margins mirror those in Layout. With a text height of 16 the full form asks for 378 by 384
// pixels, from which Layout gets back cells of 36.
QSize BitGridWidget::sizeHint() const {
    const int text = fontMetrics().height();
    return compact_ ? QSize(8 * 12 + 4, 8 * 12 + text + 6)
                    : QSize(8 * 36 + 5 * text + 10, 8 * 36 + 5 * text + 16);
}

QSize BitGridWidget::minimumSizeHint() const {
    const int text = fontMetrics().height();
    // The full form is at least 22 text heights wide, as its cells alone may need less than its
    // lines of text: at a height of 16, 234 pixels against 352.
    return compact_ ? QSize(8 * 9 + 4, 8 * 9 + text + 6)
                    : QSize(std::max(8 * 18 + 5 * text + 10, 22 * text), 8 * 18 + 5 * text + 16);
}

// ---------------------------------------------------------------- geometry

BitGridWidget::Geometry BitGridWidget::Layout() const {
    Geometry g;
    g.text = fontMetrics().height();
    const int t = g.text;
    if (compact_) {
        // Cells are square, so the tighter direction decides. The minimum of 4 also keeps BitAt
        // from dividing by zero in a tiny widget, where the grid may then run past the edge.
        g.cell = std::max(4, std::min(width() - 4, height() - t - 6) / 8);
        g.origin = QPoint(2, t + 4);
    } else {
        // Room on the left for the row numbers, on the right for the bytes; above for the title
        // and the column numbers, below for the column values and two lines of text.
        g.cell = std::max(4, std::min(width() - 5 * t - 10, height() - 5 * t - 16) / 8);
        // Of the five text heights reserved in width, two lie left of the grid and three to its
        // right, the width of RowHex.
        g.origin = QPoint(2 * t, 2 * t + 6);
    }
    g.title = QRect(0, 0, width(), t + 2);
    const int gridBottom = g.origin.y() + 8 * g.cell;
    g.valuesCaption = QRect(0, gridBottom + t + 4, width(), t + 2);
    g.below = QRect(0, gridBottom + 2 * t + 6, width(), t + 2);
    return g;
}

QRect BitGridWidget::Geometry::Cell(int row, int column) const {
    return QRect(origin + QPoint(column * cell, row * cell), QSize(cell, cell));
}

QRect BitGridWidget::Geometry::RowLabel(int row) const {
    return QRect(0, origin.y() + row * cell, origin.x() - 4, cell);
}

QRect BitGridWidget::Geometry::RowHex(int row) const {
    return QRect(origin.x() + 8 * cell + 6, origin.y() + row * cell, 3 * text, cell);
}

QRect BitGridWidget::Geometry::ColumnLabel(int column) const {
    return QRect(origin.x() + column * cell, origin.y() - text - 2, cell, text);
}

QRect BitGridWidget::Geometry::ColumnValue(int column) const {
    return QRect(origin.x() + column * cell, origin.y() + 8 * cell + 2, cell, text);
}

// A quarter of the cell on each side (at least a pixel), so that about half the cell is left for
// the bit: 2 of the 4 pixels inside the lines in the smallest strip.
int BitGridWidget::LitRingWidth(int cell) {
    return std::max(1, cell / 4);
}

QRect BitGridWidget::CellRect(int bit) const {
    return Layout().Cell(bit / 8, bit % 8);
}

// The inverse of CellRect; gives -1 outside the grid. With cells of 36, a point 80 right of and 40
// below the origin is in column 2, row 1, so bit 10. Negative offsets are tested first because
// integer division rounds towards zero and would put -1 in the first cell.
int BitGridWidget::BitAt(QPoint point) const {
    const Geometry g = Layout();
    const QPoint p = point - g.origin;
    if (p.x() < 0 || p.y() < 0 || p.x() >= 8 * g.cell || p.y() >= 8 * g.cell) {
        return -1;
    }
    return 8 * (p.y() / g.cell) + p.x() / g.cell;
}

// ---------------------------------------------------------------- input

void BitGridWidget::mousePressEvent(QMouseEvent* event) {
    const int bit = BitAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && bit >= 0) {
        // Moves the keyboard's cell too, so the arrow keys go on from the clicked bit.
        focusBit_ = bit;
        emit BitClicked(bit);
    }
}

// Arrows stop at the edges and do not wrap: Right on bit 7 stays on bit 7. Space and Enter act
// like a click on the keyboard's cell. Other keys go to the base class, so a parent widget can
// still handle them.
void BitGridWidget::keyPressEvent(QKeyEvent* event) {
    int row = focusBit_ / 8;
    int column = focusBit_ % 8;
    switch (event->key()) {
        case Qt::Key_Left:
            column = std::max(0, column - 1);
            break;
        case Qt::Key_Right:
            column = std::min(7, column + 1);
            break;
        case Qt::Key_Up:
            row = std::max(0, row - 1);
            break;
        case Qt::Key_Down:
            row = std::min(7, row + 1);
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit BitClicked(focusBit_);
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    focusBit_ = 8 * row + column;
    update();
}

// ---------------------------------------------------------------- painting

void BitGridWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const LabPalette colours = LabPalette::Of(palette());
    const Geometry g = Layout();
    if (current_) {
        // Painted first, because it covers the whole widget and would hide anything drawn earlier.
        painter.fillRect(rect(), colours.current);
    }
    painter.setPen(colours.ink);
    painter.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter,
                     compact_ ? grid_.shortTitle : grid_.title);
    DrawCells(painter, g);
    if (!compact_) {
        DrawLabels(painter, g);
    }
}

// The cells, a lit bit as a coloured ring around the bit's own shade, so that the bit stays
// readable under the mark at every cell size; the lines between cells, the chosen bit's frame
// and the keyboard's cell.
void BitGridWidget::DrawCells(QPainter& painter, const Geometry& g) const {
    const LabPalette colours = LabPalette::Of(palette());
    const QColor lit = grid_.showDifference ? colours.difference : colours.dependency;
    painter.fillRect(QRect(g.origin, QSize(8 * g.cell, 8 * g.cell)), colours.clear);
    const int ring = LitRingWidth(g.cell);
    for (int bit = 0; bit < 64; ++bit) {
        const QRect r = g.Cell(bit / 8, bit % 8);
        const QColor shade = grid_.Bit(bit / 8, bit % 8) ? colours.set : colours.clear;
        if ((grid_.lit >> bit) & 1) {
            // Inside the lines between cells (at the cell's left and top), so that all of the
            // ring shows.
            const QRect inside = r.adjusted(1, 1, 0, 0);
            painter.fillRect(inside, lit);
            painter.fillRect(inside.adjusted(ring, ring, -ring, -ring), shade);
        } else {
            painter.fillRect(r, shade);
        }
    }
    QList<QLine> lines;
    for (int i = 0; i <= 8; ++i) {
        lines << QLine(g.origin.x() + i * g.cell, g.origin.y(), g.origin.x() + i * g.cell,
                       g.origin.y() + 8 * g.cell)
              << QLine(g.origin.x(), g.origin.y() + i * g.cell, g.origin.x() + 8 * g.cell,
                       g.origin.y() + i * g.cell);
    }
    painter.setPen(colours.line);
    painter.drawLines(lines);
    for (int bit = 0; bit < 64; ++bit) {
        if ((grid_.chosen >> bit) & 1) {
            painter.setPen(QPen(colours.chosen, std::max(2, g.cell / 8)));
            painter.drawRect(g.Cell(bit / 8, bit % 8).adjusted(1, 1, -2, -2));
        }
    }
    if (hasFocus()) {
        // On the cell's own shade, which may be that of the ink.
        const bool set = grid_.Bit(focusBit_ / 8, focusBit_ % 8);
        painter.setPen(QPen(TextOn(set ? colours.set : colours.clear), 1, Qt::DashLine));
        painter.drawRect(g.Cell(focusBit_ / 8, focusBit_ % 8).adjusted(2, 2, -3, -3));
    }
}

// Row numbers, each byte in hex, the column numbers and values, and the block as text.
void BitGridWidget::DrawLabels(QPainter& painter, const Geometry& g) const {
    painter.setPen(LabPalette::Of(palette()).ink);
    const QString hex = grid_.Hex();
    for (int row = 0; row < 8; ++row) {
        painter.drawText(g.RowLabel(row), Qt::AlignRight | Qt::AlignVCenter, QString::number(row));
        // Each row is one byte and takes two hex digits: row 3 uses the characters at 6 and 7.
        painter.drawText(g.RowHex(row), Qt::AlignLeft | Qt::AlignVCenter, hex.mid(2 * row, 2));
    }
    for (int column = 0; column < 8; ++column) {
        painter.drawText(g.ColumnLabel(column), Qt::AlignCenter, QString::number(column));
        // Padded with zeros to two hex digits, so a column value of 10 appears as 0a.
        painter.drawText(g.ColumnValue(column), Qt::AlignCenter,
                         QStringLiteral("%1").arg(grid_.ColumnValue(column), 2, 16, QChar(u'0')));
    }
    painter.drawText(g.valuesCaption, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("↑ 列值 column values (行 0 是低位 row 0 is the low bit)"));
    // Both values are filled in by a single arg call. With chained calls, a percent sign and digit
    // in the first value could be taken for a marker.
    painter.drawText(g.below, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("hex %1   GBK \"%2\"").arg(hex, grid_.Text()));
}

// ---------------------------------------------------------------- accessibility

QString BitGridWidget::BitsText() const {
    // Gives the grid as eight lines of 0 and 1, column 0 first, so a screen reader can read what
    // is otherwise only painted.
    QStringList rows;
    for (int row = 0; row < 8; ++row) {
        QString bits;
        for (int column = 0; column < 8; ++column) {
            bits += grid_.Bit(row, column) ? u'1' : u'0';
        }
        rows << QStringLiteral("行 row %1: %2").arg(row).arg(bits);
    }
    return rows.join(u'\n');
}

void BitGridWidget::UpdateAccessibleText() {
    // A grid without a title still gets a name, as assistive tools would otherwise have nothing to
    // announce.
    setAccessibleName(grid_.title.isEmpty() ? QStringLiteral("位矩阵 bit grid") : grid_.title);
    setAccessibleDescription(QStringLiteral("hex %1\n").arg(grid_.Hex()) + BitsText());
}

}  // namespace jiami
