// SPDX-License-Identifier: MIT
// Paints one column's threshold network: the eight input bits, the 256 units of the matching
// layer as a 16x16 grid shaded by their sums and numbered in hex like the grid (the unit that
// reached 8 stands out; units whose byte is a fixed point of the S-box carry a corner mark),
// and the eight output bits with their sums.
#pragma once

#include <QWidget>
#include <vector>

#include "analysis/network_view.h"

class QPainter;

namespace jiami {

struct LabPalette;

class NetworkWidget : public QWidget {
    Q_OBJECT

  public:
    explicit NetworkWidget(QWidget* parent = nullptr);

    void SetNetwork(const ColumnNetwork& network, const std::vector<int>& fixedPoints);
    const ColumnNetwork& Network() const noexcept { return network_; }

    // Where unit j (0..255, row j / 16, column j % 16) is drawn.
    QRect UnitRect(int unit) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Below the column labels: the legend's gap above it and below, beyond the five lines of
    // text the grid's height leaves room for.
    static constexpr int LegendGap = 6;
    // Where everything is drawn, worked out in one place from the widget's size and font.
    struct Geometry {
        int text = 0;     // a line of text
        int side = 0;     // a unit's side
        int bitSide = 0;  // an input or output bit's side
        int top = 0;      // the top of the units
        int inLeft = 0;   // the input bits' left
        int gridLeft = 0;
        int outLeft = 0;  // the output bits' left
        int bitsTop = 0;  // the top of the first input and output bit
        QRect InputBit(int row) const;
        QRect OutputBit(int bit) const;
        QRect Unit(int unit) const;
        QRect InCaption() const;
        QRect GridCaption() const;
        QRect OutCaption() const;
        int LegendTop() const { return top + 16 * side + text + 6; }
    };
    Geometry Layout() const;
    void DrawCaptions(QPainter& painter, const Geometry& g, const LabPalette& colours) const;
    void DrawInputs(QPainter& painter, const Geometry& g, const LabPalette& colours) const;
    void DrawUnits(QPainter& painter, const Geometry& g, const LabPalette& colours) const;
    void DrawOutputs(QPainter& painter, const Geometry& g, const LabPalette& colours) const;
    void DrawLegend(QPainter& painter, const Geometry& g, const LabPalette& colours) const;
    void UpdateAccessibleText();

    ColumnNetwork network_;
    std::vector<bool> fixed_ = std::vector<bool>(256, false);
};

}  // namespace jiami
