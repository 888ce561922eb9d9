// SPDX-License-Identifier: MIT
#include "lab/wire_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cstdlib>

#include "lab/lab_palette.h"

namespace jiami {

WireWidget::WireWidget(QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < 64; ++i) {
        destination_[static_cast<std::size_t>(i)] = i;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("置换的连线 the permutation's wires"));
    setFocusPolicy(Qt::TabFocus);  // so that a screen reader reaches its text
}

// The array is indexed by input bit: destination[3] = 40 joins top dot 3 to bottom dot 40. Its
// values and chosenBit must be 0 to 63, since chosenBit indexes the array and the values are bit
// positions.
void WireWidget::SetWires(const std::array<int, 64>& destination, int chosenBit) {
    destination_ = destination;
    chosen_ = chosenBit;
    UpdateAccessibleText();
    update();
}

// Either value may be absent, and its row is then drawn without digits. The accessible description
// gives the values only when both are present.
void WireWidget::SetValues(std::optional<std::uint64_t> before,
                           std::optional<std::uint64_t> after) {
    before_ = before;
    after_ = after;
    UpdateAccessibleText();
    update();
}

QSize WireWidget::sizeHint() const {
    // 14 pixels a bit, 12 for each of the seven gaps between bytes and a margin of 20 on both
    // sides: 1020 wide. The minimum below follows the same sum and comes to 594.
    return QSize(64 * 14 + 7 * 12 + 40, 420);
}

QSize WireWidget::minimumSizeHint() const {
    return QSize(64 * 8 + 7 * 6 + 40, 220);
}

// ---------------------------------------------------------------- geometry

WireWidget::Geometry WireWidget::Layout() const {
    Geometry g;
    g.text = fontMetrics().height();
    // Eight bytes of eight bits, a gap between bytes; bit 0 at the left.
    g.step = (width() - 40.0) / (64 + 7 * 0.8);
    // Above the inputs: the caption, the tick labels, the values; below the outputs the same
    // in reverse, so that no two meet.
    g.inputY = 3 * g.text + g.text / 2;
    g.outputY = height() - 4 * g.text - g.text / 2;
    // Needs step, which X reads, so it comes after it. A third of the spacing keeps neighbouring
    // dots apart, with 3 pixels as the least radius.
    g.dot = std::max(3, (g.X(1) - g.X(0)) / 3);
    return g;
}

int WireWidget::Geometry::X(int bit) const {
    // The whole-number bit / 8 counts the gaps to the left, and half a step centres the dot in its
    // cell. At a step of 14.08, bits 7 and 8 land at 125 and 150, while bits 0 and 1 are only 14
    // apart.
    return 20 + static_cast<int>(step * (bit + 0.8 * (bit / 8)) + step / 2);
}

QPoint WireWidget::InputPoint(int bit) const {
    const Geometry g = Layout();
    return QPoint(g.X(bit), g.inputY);
}

QPoint WireWidget::OutputPoint(int bit) const {
    const Geometry g = Layout();
    return QPoint(g.X(bit), g.outputY);
}

// Finds the column by x first, then the row by y. Where the reaches of two dots meet, the lower
// bit wins, because the search ends at the first match. The choice itself is not changed here; a
// new one arrives through SetWires.
void WireWidget::mousePressEvent(QMouseEvent* event) {
    const Geometry g = Layout();
    const QPoint p = event->position().toPoint();
    const int reach = std::max(4, (g.X(1) - g.X(0)) / 2);
    for (int bit = 0; bit < 64; ++bit) {
        if (std::abs(p.x() - g.X(bit)) <= reach) {
            if (std::abs(p.y() - g.inputY) <= 2 * reach) {
                emit BitClicked(bit);
            } else if (std::abs(p.y() - g.outputY) <= 2 * reach) {
                // The signal carries an input bit, so a click on an output is traced back along
                // its wire. In a permutation exactly one input leads there.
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

// ---------------------------------------------------------------- painting

void WireWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LabPalette colours = LabPalette::Of(palette());
    const Geometry g = Layout();
    // Wires go first so that the dots cover their ends.
    DrawWires(painter, g, colours);
    DrawEnds(painter, g, colours);
    painter.setPen(colours.ink);
    painter.drawText(g.TopCaption(width()), Qt::AlignHCenter,
                     QStringLiteral("置换前的位 bits before the permutation "
                                    "(每一轮都是同一个置换 the same permutation in every round)"));
    painter.drawText(g.BottomCaption(width()), Qt::AlignHCenter,
                     QStringLiteral("置换后的位 bits after the permutation"));
}

void WireWidget::DrawWires(QPainter& painter, const Geometry& g, const LabPalette& colours) const {
    auto wire = [&](int i) {
        const QPoint a(g.X(i), g.inputY);
        const QPoint b(g.X(destination_[static_cast<std::size_t>(i)]), g.outputY);
        QPainterPath path(a);
        const int mid = (a.y() + b.y()) / 2;
        // Both control points lie at half height, one straight below the start and one straight
        // above the end, so the wire leaves and arrives vertically.
        path.cubicTo(QPoint(a.x(), mid), QPoint(b.x(), mid), b);
        painter.drawPath(path);
    };
    painter.setPen(QPen(colours.faint, 1));
    for (int i = 0; i < 64; ++i) {
        if (i != chosen_) {
            wire(i);
        }
    }
    // The chosen wire is drawn last and thicker, so the faint ones do not cross over it.
    painter.setPen(QPen(colours.difference, 3));
    wire(chosen_);
}

// The bit ends, every eighth numbered, and each bit's value when a state is given.
void WireWidget::DrawEnds(QPainter& painter, const Geometry& g, const LabPalette& colours) const {
    const int t = g.text;
    // The chosen wire has two ends: its own bit on top and this one below, and both get the same
    // colour.
    const int chosenOut = destination_[static_cast<std::size_t>(chosen_)];
    for (int bit = 0; bit < 64; ++bit) {
        const int x = g.X(bit);
        for (const bool top : {true, false}) {
            const int y = top ? g.inputY : g.outputY;
            const bool chosen = top ? bit == chosen_ : bit == chosenOut;
            painter.setPen(Qt::NoPen);
            painter.setBrush(chosen ? colours.difference : colours.ink);
            painter.drawEllipse(QPoint(x, y), g.dot, g.dot);
            // Picks the row's own state. Bit 0 is the lowest bit of the word and stands at the
            // left, so the digits read in the reverse of the usual binary order.
            const std::optional<std::uint64_t>& values = top ? before_ : after_;
            if (values) {
                painter.setPen(chosen ? colours.difference : colours.ink);
                painter.drawText(QRect(x - t, top ? y - g.dot - t - 1 : y + g.dot + 1, 2 * t, t),
                                 Qt::AlignCenter, QString::number((*values >> bit) & 1));
            }
        }
        // Bit 63 is numbered as well, so the right end of the row has a label. The numbers sit one
        // text height beyond the values, leaving the values their own line.
        if (bit % 8 == 0 || bit == 63) {
            painter.setPen(colours.ink);
            painter.drawText(QRect(x - t, g.inputY - g.dot - 2 * t - 1, 2 * t, t), Qt::AlignCenter,
                             QString::number(bit));
            painter.drawText(QRect(x - t, g.outputY + g.dot + t + 1, 2 * t, t), Qt::AlignCenter,
                             QString::number(bit));
        }
    }
    painter.setBrush(Qt::NoBrush);
}

// ---------------------------------------------------------------- accessibility

void WireWidget::UpdateAccessibleText() {
    QString text = QStringLiteral("位 bit %1 → 位 bit %2")
                       .arg(chosen_)
                       .arg(destination_[static_cast<std::size_t>(chosen_)]);
    if (before_ && after_) {
        QString in;
        QString out;
        // Written lowest bit first to match the picture: the value 1 becomes a 1 followed by 63
        // zeros.
        for (int bit = 0; bit < 64; ++bit) {
            in += ((*before_ >> bit) & 1) ? u'1' : u'0';
            out += ((*after_ >> bit) & 1) ? u'1' : u'0';
        }
        text += QStringLiteral("; 置换前 before (bit 0 first) %1; 置换后 after %2").arg(in, out);
    }
    setAccessibleDescription(text);
}

}  // namespace jiami
