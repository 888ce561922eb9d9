// SPDX-License-Identifier: MIT
// Paints the strict-avalanche matrix: row i = the flipped input bit, column j = the output bit,
// each cell the share of samples in which output bit j changed; 0.5 (the ideal) is neutral,
// less is blue, more is red. The pointer resting on a cell shows its row, column and value.
#pragma once

#include <QWidget>
#include <array>

class QPainter;

namespace jiami {

struct LabPalette;

using SacMatrix = std::array<std::array<double, 64>, 64>;

class HeatMapWidget : public QWidget {
    Q_OBJECT

  public:
    explicit HeatMapWidget(QWidget* parent = nullptr);

    void SetMatrix(const SacMatrix& matrix, const QString& caption);
    void Clear(const QString& caption);
    bool HasMatrix() const noexcept { return has_; }
    const SacMatrix& Matrix() const noexcept { return matrix_; }
    const QString& Caption() const noexcept { return caption_; }
    // Where the caption is drawn, with CaptionFlags: two lines above the map, across the widget.
    QRect CaptionRect() const;
    static int CaptionFlags() { return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap; }
    // Where cell (row, column) is drawn; the cell under a point, as row * 64 + column, or -1.
    QRect CellRect(int row, int column) const;
    int CellAt(QPoint point) const;
    // What the pointer resting on `cell` (row * 64 + column) shows.
    QString CellText(int cell) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // Where everything is drawn, from the widget's size and font.
    struct Geometry {
        int text = 0;
        int side = 1;   // a cell's side
        QPoint origin;  // the top left of cell (0, 0)
        QRect Map() const { return QRect(origin, QSize(64 * side, 64 * side)); }
        QRect Cell(int row, int column) const {
            return QRect(origin.x() + column * side, origin.y() + row * side, side, side);
        }
    };
    Geometry Layout() const;
    void DrawMap(QPainter& painter, const Geometry& g, const LabPalette& colours) const;
    void DrawAxes(QPainter& painter, const Geometry& g, const LabPalette& colours) const;
    void DrawScale(QPainter& painter, const Geometry& g, const LabPalette& colours) const;

    SacMatrix matrix_{};
    bool has_ = false;
    QString caption_;
};

}  // namespace jiami
