// SPDX-License-Identifier: MIT
// A small chart for the lab: bars (each with its value on it) or lines over numbered x values,
// with axes, a grid, a dashed reference line and a legend; a chart with no series shows its
// note instead. Drawn here rather than with Qt Charts, whose library (and the OpenGL libraries
// it pulls in) every start of the lab would pay to load for two charts.
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <vector>

class QPainter;

namespace jiami {

struct LabPalette;

struct ChartSeries {
    enum Style { Bars, Line, Dashed };
    enum Tone { Measured, Ideal };  // the lab palette's colour for it
    QString name;
    Style style = Line;
    Tone tone = Measured;
    std::vector<QPointF> points;
};

struct ChartModel {
    QString title;
    QString xTitle;
    QString yTitle;
    double xMin = 0;
    double xMax = 1;
    double yMax = 1;
    double yStep = 1;  // the grid's spacing
    std::vector<ChartSeries> series;
    QString note;  // shown in place of the chart while there are no series
};

class ChartWidget : public QWidget {
    Q_OBJECT

  public:
    explicit ChartWidget(QWidget* parent = nullptr);

    void SetModel(const ChartModel& model);
    const ChartModel& Model() const noexcept { return model_; }

    // Where the plot is drawn, inside the title, the axes' labels and the legend.
    QRectF PlotRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Value to pixel, from the model and PlotRect.
    struct Geometry {
        QRectF plot;
        double xMin = 0;
        double xMax = 1;
        double yMax = 1;
        int text = 0;
        double X(double v) const { return plot.left() + (v - xMin) / (xMax - xMin) * plot.width(); }
        double Y(double v) const { return plot.bottom() - v / yMax * plot.height(); }
        double Slot() const { return plot.width() / (xMax - xMin); }
    };
    Geometry Layout() const;
    void DrawAxes(QPainter& painter, const Geometry& g, const LabPalette& colours) const;
    void DrawSeries(QPainter& painter, const Geometry& g, const LabPalette& colours) const;
    void DrawLegend(QPainter& painter, const Geometry& g, const LabPalette& colours) const;
    void UpdateAccessibleText();

    ChartModel model_;
};

}  // namespace jiami
