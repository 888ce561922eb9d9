// SPDX-License-Identifier: MIT
// Paints a StateGrid: 64 cells (a set bit dark), the byte of each row in hex beside it, the
// value of each column below, lit bits in colour and the chosen bit framed. A click on a cell
// reports that bit.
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

    // Where bit n's cell is drawn, and which bit a point falls on (-1 for none).
    QRect CellRect(int bit) const;
    int BitAt(QPoint point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void BitClicked(int bit);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    int Cell() const;       // the side of one cell
    QPoint Origin() const;  // the top left of cell (0, 0)

    StateGrid grid_;
    bool compact_;
    bool current_ = false;
};

}  // namespace jiami
