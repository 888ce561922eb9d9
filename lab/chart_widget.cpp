// SPDX-License-Identifier: MIT
#include "lab/chart_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace jiami {

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ChartWidget::SetModel(const ChartModel& model) {
    model_ = model;
    update();
}

QSize ChartWidget::sizeHint() const {
    return QSize(480, 320);
}

QSize ChartWidget::minimumSizeHint() const {
    return QSize(240, 180);
}

void ChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const int text = fontMetrics().height();
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(ink);
    painter.drawText(QRect(0, 2, width(), text + 2), Qt::AlignHCenter, model_.title);

    // The plot area, leaving room for the title, the axes' labels and the legend.
    const QRectF plot(3.5 * text, 2.0 * text, width() - 4.5 * text, height() - 6.0 * text);
    if (plot.width() < 20 || plot.height() < 20) {
        return;
    }
    const bool bars =
        std::any_of(model_.series.begin(), model_.series.end(),
                    [](const ChartSeries& s) { return s.style == ChartSeries::Bars; });
    // Bars sit on whole x values with half a slot of room at either end.
    const double xMin = bars ? model_.xMin - 0.5 : model_.xMin;
    const double xMax = bars ? model_.xMax + 0.5 : model_.xMax;
    auto x = [&](double v) { return plot.left() + (v - xMin) / (xMax - xMin) * plot.width(); };
    auto y = [&](double v) { return plot.bottom() - v / model_.yMax * plot.height(); };

    painter.setPen(QPen(QColor(225, 225, 225), 1));
    for (double v = 0; v <= model_.yMax + 1e-9; v += model_.yStep) {
        painter.drawLine(QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v)));
    }
    painter.setPen(ink);
    for (double v = 0; v <= model_.yMax + 1e-9; v += model_.yStep) {
        painter.drawText(QRectF(0, y(v) - text / 2.0, plot.left() - 4, text),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
    const int first = static_cast<int>(std::ceil(model_.xMin));
    const int last = static_cast<int>(std::floor(model_.xMax));
    const int every =
        std::max(1, static_cast<int>((last - first + 1) * 2.5 * text / plot.width()) + 1);
    for (int v = first; v <= last; v += every) {
        painter.drawText(QRectF(x(v) - 2 * text, plot.bottom() + 2, 4 * text, text),
                         Qt::AlignHCenter, QString::number(v));
    }
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawText(QRectF(plot.left(), plot.bottom() + text + 2, plot.width(), text),
                     Qt::AlignHCenter, model_.xTitle);
    painter.save();
    painter.translate(text * 0.2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), text), Qt::AlignHCenter,
                     model_.yTitle);
    painter.restore();

    const double slot = plot.width() / (xMax - xMin);
    for (const ChartSeries& series : model_.series) {
        switch (series.style) {
            case ChartSeries::Bars:
                for (const QPointF& p : series.points) {
                    painter.fillRect(QRectF(x(p.x()) - 0.35 * slot, y(p.y()), 0.7 * slot,
                                            plot.bottom() - y(p.y())),
                                     series.colour);
                }
                break;
            case ChartSeries::Line:
            case ChartSeries::Dashed: {
                QPainterPath path;
                for (std::size_t i = 0; i < series.points.size(); ++i) {
                    const QPointF p(x(series.points[i].x()), y(series.points[i].y()));
                    i == 0 ? path.moveTo(p) : path.lineTo(p);
                }
                painter.setPen(
                    QPen(series.colour, 2,
                         series.style == ChartSeries::Dashed ? Qt::DashLine : Qt::SolidLine));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path);
                if (series.style == ChartSeries::Line) {
                    painter.setBrush(series.colour);
                    for (const QPointF& p : series.points) {
                        painter.drawEllipse(QPointF(x(p.x()), y(p.y())), 3.5, 3.5);
                    }
                }
                break;
            }
        }
    }
    // The legend.
    double left = plot.left();
    const double top = height() - text - 4;
    for (const ChartSeries& series : model_.series) {
        painter.fillRect(QRectF(left, top + text / 4.0, text, text / 2.0), series.colour);
        painter.setPen(ink);
        const int w = fontMetrics().horizontalAdvance(series.name);
        painter.drawText(QRectF(left + text + 4, top, w + 2, text),
                         Qt::AlignLeft | Qt::AlignVCenter, series.name);
        left += text + w + 2 * text;
    }
}

}  // namespace jiami
