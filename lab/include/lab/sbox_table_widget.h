// SPDX-License-Identifier: MIT
// Paints a byte table as 16x16 cells: the cell in row h and column l holds the image of the
// value 0xhl, so that a value's two hex digits find its cell. One value's cell is lit (the
// column going in; it holds the image coming out), another can be framed (a chosen unit), and
// fixed points carry a corner mark.
#pragma once

#include <QWidget>
#include <array>

namespace jiami {

class SboxTableWidget : public QWidget {
    Q_OBJECT

  public:
    explicit SboxTableWidget(QWidget* parent = nullptr);

    // `title` names the table (S or S^-1) for screen readers; `lit` and `framed` are values
    // 0..255, or -1.
    void SetTable(const std::array<int, 256>& table, const QString& title, int lit, int framed);
    const std::array<int, 256>& Table() const noexcept { return table_; }
    const QString& Title() const noexcept { return title_; }
    int Lit() const noexcept { return lit_; }
    int Framed() const noexcept { return framed_; }

    // Where the cell of value v is drawn.
    QRect CellRect(int value) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Geometry {
        int text = 0;    // a line of text
        int width = 0;   // a cell's width
        int height = 0;  // a cell's height
        QPoint origin;   // the top left of the cell of value 0
        QRect Cell(int value) const;
    };
    Geometry Layout() const;

    std::array<int, 256> table_{};
    QString title_;
    int lit_ = -1;
    int framed_ = -1;
};

}  // namespace jiami
