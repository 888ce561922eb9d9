// SPDX-License-Identifier: MIT
// Paints a StateGrid: 64 cells (a set bit in ink), column 0 on the left as jiami-cli trace
// prints it, the byte of each row in hex beside it, the value of each column below (row 0 its
// low bit), lit bits in colour and the chosen bit framed. A click on a cell reports that bit;
// so do Space and Enter on the cell the arrow keys move to.
#pragma once

#include <QWidget>

#include "lab/state_grid.h"

namespace jiami {

class BitGridWidget : public QWidget {
    Q_OBJECT

  public:
    // A compact grid (for strips) leaves out the hex, the text and the column values.
    explicit BitGridWidget(bool compact = false, QWidget* parent = nullptr);

    void SetGrid(const StateGrid& grid);
    const StateGrid& Grid() const noexcept { return grid_; }
    // The grid of the step on show gets a tinted background.
    void SetCurrent(bool current);

    // How wide the ring that marks a lit bit is, in a cell of `cell` pixels.
    static int LitRingWidth(int cell);

    // Where bit n's cell is drawn, and which bit a point falls on (-1 for none).
    QRect CellRect(int bit) const;
    int BitAt(QPoint point) const;
    // The cell the keyboard is on.
    int FocusBit() const noexcept { return focusBit_; }

    // The grid as text, for screen readers: a line of 0s and 1s per row, column 0 first.
    QString BitsText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void BitClicked(int bit);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Where everything is drawn, worked out in one place from the widget's size and font.
    struct Geometry {
        int text = 0;   // a line of text
        int cell = 0;   // the side of one cell
        QPoint origin;  // the top left of cell (row 0, column 0)
        QRect title;    // the step's name
        QRect Cell(int row, int column) const;
        QRect RowLabel(int row) const;
        QRect RowHex(int row) const;
        QRect ColumnLabel(int column) const;
        QRect ColumnValue(int column) const;
        QRect valuesCaption;  // names the row of column values
        QRect below;          // the block in hex and as text
    };
    Geometry Layout() const;
    void DrawCells(QPainter& painter, const Geometry& g) const;
    void DrawLabels(QPainter& painter, const Geometry& g) const;
    void UpdateAccessibleText();

    StateGrid grid_;
    bool compact_;
    bool current_ = false;
    int focusBit_ = 0;
};

}  // namespace jiami
