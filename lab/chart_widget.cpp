// SPDX-License-Identifier: MIT
#include "lab/chart_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "lab/lab_palette.h"

namespace jiami {

namespace {

// Paints a chart of bars, lines and dashed lines with axes and a legend, and keeps a text version
// for assistive tools. SetModel stores the model, rebuilds the text and asks for a repaint. Each
// paint computes one Geometry in Layout and hands it to the drawing methods, so axes and series
// share the same mapping from values to pixels. Margins and label spacing derive from the font
// height, so the chart follows the font.
QColor ToneColour(ChartSeries::Tone tone, const LabPalette& colours) {
    return tone == ChartSeries::Ideal ? colours.ideal : colours.measured;
}

}  // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::TabFocus);  // so that a screen reader reaches its text
}

void ChartWidget::SetModel(const ChartModel& model) {
    model_ = model;
    // Reads model_, so it must come after the assignment.
    UpdateAccessibleText();
    update();
}

QSize ChartWidget::sizeHint() const {
    return QSize(480, 320);
}

QSize ChartWidget::minimumSizeHint() const {
    return QSize(240, 180);
}

// ---------------------------------------------------------------- geometry

QRectF ChartWidget::PlotRect() const {
    // Margins in text heights: 3.5 on the left for numbers and the y title, 1 on the right, 2 on
    // top for the title, 4 below for numbers, x title and legend. With text 16 high the plot
    // starts at x = 56 and ends 64 above the bottom.
    const int text = fontMetrics().height();
    return QRectF(3.5 * text, 2.0 * text, width() - 4.5 * text, height() - 6.0 * text);
}

ChartWidget::Geometry ChartWidget::Layout() const {
    Geometry g;
    g.plot = PlotRect();
    g.text = fontMetrics().height();
    // Bars sit on whole x values with half a slot of room at either end.
    const bool bars =
        std::any_of(model_.series.begin(), model_.series.end(),
                    [](const ChartSeries& s) { return s.style == ChartSeries::Bars; });
    // One bar series widens the range for the whole chart: 0 to 8 becomes -0.5 to 8.5, so the
    // first and last bars are not cut in half.
    g.xMin = bars ? model_.xMin - 0.5 : model_.xMin;
    g.xMax = bars ? model_.xMax + 0.5 : model_.xMax;
    // A range with a single x value, or a reversed one, becomes one unit wide so that it still has
    // an extent to scale by.
    if (g.xMax <= g.xMin) {
        g.xMax = g.xMin + 1;
    }
    // An all-zero chart gets a height of 1 for the same reason.
    g.yMax = model_.yMax > 0 ? model_.yMax : 1;
    return g;
}

// ---------------------------------------------------------------- painting

void ChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LabPalette colours = LabPalette::Of(palette());
    const Geometry g = Layout();
    painter.fillRect(rect(), colours.paper);
    painter.setPen(colours.ink);
    painter.drawText(QRect(0, 2, width(), g.text + 2), Qt::AlignHCenter, model_.title);
    // With no series the note takes the place of the plot, and no axes or legend are drawn.
    if (model_.series.empty()) {
        painter.drawText(rect().adjusted(g.text, g.text, -g.text, -g.text),
                         Qt::AlignCenter | Qt::TextWordWrap, model_.note);
        return;
    }
    // In a very small widget only the title is painted. This also keeps a zero or negative plot
    // width out of the label spacing in DrawAxes, which divides by it.
    if (g.plot.width() < 20 || g.plot.height() < 20) {
        return;
    }
    DrawAxes(painter, g, colours);
    DrawSeries(painter, g, colours);
    DrawLegend(painter, g, colours);
}

// The grid, the axes with their numbers and titles.
void ChartWidget::DrawAxes(QPainter& painter, const Geometry& g, const LabPalette& colours) const {
    const QRectF& plot = g.plot;
    const int text = g.text;
    painter.setPen(QPen(colours.empty, 1));
    // The small tolerance keeps the top line despite rounding: three steps of 0.1 add up to
    // 0.30000000000000004, just over a yMax of 0.3. The loop moves only by yStep, which must be
    // positive.
    for (double v = 0; v <= model_.yMax + 1e-9; v += model_.yStep) {
        painter.drawLine(QPointF(plot.left(), g.Y(v)), QPointF(plot.right(), g.Y(v)));
    }
    painter.setPen(colours.ink);
    for (double v = 0; v <= model_.yMax + 1e-9; v += model_.yStep) {
        painter.drawText(QRectF(0, g.Y(v) - text / 2.0, plot.left() - 4, text),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
    // Only whole numbers inside the range are labelled: 0.5 to 8.2 gives 1 to 8.
    const int first = static_cast<int>(std::ceil(model_.xMin));
    const int last = static_cast<int>(std::floor(model_.xMax));
    // Allows about 2.5 text heights per label and skips values when they would crowd. For 0 to 64
    // with text 16 and a plot 400 wide, 65 * 40 / 400 is 6.5, cut to 6, plus 1: every seventh
    // value is numbered.
    const int every =
        std::max(1, static_cast<int>((last - first + 1) * 2.5 * text / plot.width()) + 1);
    for (int v = first; v <= last; v += every) {
        painter.drawText(QRectF(g.X(v) - 2 * text, plot.bottom() + 2, 4 * text, text),
                         Qt::AlignHCenter, QString::number(v));
    }
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawText(QRectF(plot.left(), plot.bottom() + text + 2, plot.width(), text),
                     Qt::AlignHCenter, model_.xTitle);
    // After the turn x runs up the screen, so the title's rectangle is as wide as the plot is high
    // and centred on the new origin. Restoring is needed, or the series and legend would be drawn
    // rotated.
    painter.save();
    painter.translate(text * 0.2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), text), Qt::AlignHCenter,
                     model_.yTitle);
    painter.restore();
}

// Bars with their value on top, lines with a dot at each point.
void ChartWidget::DrawSeries(QPainter& painter, const Geometry& g,
                             const LabPalette& colours) const {
    const double slot = g.Slot();
    for (const ChartSeries& series : model_.series) {
        const QColor colour = ToneColour(series.tone, colours);
        switch (series.style) {
            case ChartSeries::Bars:
                for (const QPointF& p : series.points) {
                    // The bar is centred on its x value and runs from the value down to the plot's
                    // bottom edge. It takes 0.7 of a slot, while its number may spread over two
                    // slots.
                    const QRectF bar(g.X(p.x()) - 0.35 * slot, g.Y(p.y()), 0.7 * slot,
                                     g.plot.bottom() - g.Y(p.y()));
                    painter.fillRect(bar, colour);
                    painter.setPen(colours.ink);
                    painter.drawText(
                        QRectF(bar.center().x() - slot, bar.top() - g.text - 1, 2 * slot, g.text),
                        Qt::AlignHCenter | Qt::AlignBottom, QString::number(p.y()));
                }
                break;
            case ChartSeries::Line:
            case ChartSeries::Dashed: {
                QPainterPath path;
                for (std::size_t i = 0; i < series.points.size(); ++i) {
                    const QPointF p(g.X(series.points[i].x()), g.Y(series.points[i].y()));
                    // The first point only moves the pen; a lineTo there would start the curve
                    // from the widget's corner.
                    i == 0 ? path.moveTo(p) : path.lineTo(p);
                }
                painter.setPen(QPen(
                    colour, 2, series.style == ChartSeries::Dashed ? Qt::DashLine : Qt::SolidLine));
                // With a brush set, drawPath would also fill the area under the curve.
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path);
                if (series.style == ChartSeries::Line) {
                    painter.setBrush(colour);
                    for (const QPointF& p : series.points) {
                        painter.drawEllipse(QPointF(g.X(p.x()), g.Y(p.y())), 3.5, 3.5);
                    }
                    painter.setBrush(Qt::NoBrush);
                }
                break;
            }
        }
    }
}

void ChartWidget::DrawLegend(QPainter& painter, const Geometry& g,
                             const LabPalette& colours) const {
    // Entries run left to right on one line without wrapping. With text 16 and a name 60 wide, the
    // next entry starts 108 further on: swatch 16, name 60, and 32 for the gaps.
    double left = g.plot.left();
    const double top = height() - g.text - 4;
    for (const ChartSeries& series : model_.series) {
        painter.fillRect(QRectF(left, top + g.text / 4.0, g.text, g.text / 2.0),
                         ToneColour(series.tone, colours));
        painter.setPen(colours.ink);
        const int w = fontMetrics().horizontalAdvance(series.name);
        painter.drawText(QRectF(left + g.text + 4, top, w + 2, g.text),
                         Qt::AlignLeft | Qt::AlignVCenter, series.name);
        left += g.text + w + 2 * g.text;
    }
}

// ---------------------------------------------------------------- accessibility

// The chart as text: its title, then each series' points.
void ChartWidget::UpdateAccessibleText() {
    // An untitled chart still needs a name that a screen reader can announce.
    setAccessibleName(model_.title.isEmpty() ? QStringLiteral("图表 chart") : model_.title);
    QStringList lines;
    if (model_.series.empty()) {
        lines << model_.note;
    }
    for (const ChartSeries& series : model_.series) {
        QStringList points;
        for (const QPointF& p : series.points) {
            // Four significant digits keep the description short: 0.123456 is given as 0.1235.
            points << QStringLiteral("%1: %2").arg(p.x()).arg(p.y(), 0, 'g', 4);
        }
        lines << series.name + QStringLiteral(" (") + model_.xTitle + QStringLiteral(": ") +
                     model_.yTitle + QStringLiteral(") ") + points.join(QStringLiteral(", "));
    }
    setAccessibleDescription(lines.join(u'\n'));
}

}  // namespace jiami
