// SPDX-License-Identifier: MIT
// A small chart for the lab: bars or lines over numbered x values, with axes, a grid, a dashed
// reference line and a legend. Drawn here rather than with Qt Charts, whose library (and the
// OpenGL libraries it pulls in) every start of the lab would pay to load for two charts.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <vector>

namespace jiami {

struct ChartSeries {
    enum Style { Bars, Line, Dashed };
    QString name;
    Style style = Line;
    QColor colour;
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
};

class ChartWidget : public QWidget {
    Q_OBJECT

  public:
    explicit ChartWidget(QWidget* parent = nullptr);

    void SetModel(const ChartModel& model);
    const ChartModel& Model() const noexcept { return model_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ChartModel model_;
};

}  // namespace jiami
