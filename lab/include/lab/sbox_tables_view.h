// SPDX-License-Identifier: MIT
// The S-box's difference and linear tables as heat maps: a click picks a row (the input
// difference or mask a) and a column (the output b); beside the map, the table's figure for the
// session's key against random permutations, the picked entry, and the largest of its row and
// column.
#pragma once

#include <QWidget>

#include "analysis/sbox_tables.h"
#include "lab/lab_view.h"

class QComboBox;
class QLabel;

namespace jiami {

// Random permutations sampled for the comparison with the key's S-box, here and on the
// weaknesses' figures: enough for a mean and a spread, few enough to draw at once.
inline constexpr int LabRandomSamples = 200;

// 256 x 256 cells: a difference table's counts from white to dark red, or a linear table's
// biases red for positive and blue for negative; the picked row and column outlined.
class SboxTableMap : public QWidget {
    Q_OBJECT
  public:
    explicit SboxTableMap(QWidget* parent = nullptr);
    void SetTable(const SboxTable& table, bool linear);
    void Pick(int row, int column);
    // The cell (row, column) under a point of the widget, or (-1, -1).
    std::pair<int, int> CellAt(QPoint point) const;
    QRect CellRect(int row, int column) const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

  signals:
    void CellClicked(int row, int column);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QRect MapRect() const;

    QImage image_;
    int row_ = -1;
    int column_ = -1;
};

class SboxTablesView : public LabView {
    Q_OBJECT
  public:
    explicit SboxTablesView(LabSession& session, QWidget* parent = nullptr);

  protected:
    void Refresh() override;

  private:
    void Describe();

    QComboBox* which_;
    SboxTableMap* map_;
    QLabel* figures_;
    QLabel* picked_;
    SboxTable ddt_;
    SboxTable lat_;
    RandomSboxFigures random_;
    int row_ = 0x53;
    int column_ = 0x53;
};

}  // namespace jiami
