// SPDX-License-Identifier: MIT
// Paints the permutation as 64 wires: the bits of the state before it along the top, the bits
// after it along the bottom, a wire from each input bit to where it goes; the chosen bit's wire
// drawn strong. A click on either row chooses that bit.
#pragma once

#include <QWidget>
#include <array>

namespace jiami {

class WireWidget : public QWidget {
    Q_OBJECT

  public:
    explicit WireWidget(QWidget* parent = nullptr);

    // destination[i]: the output position of input bit i.
    void SetWires(const std::array<int, 64>& destination, int chosenBit);
    int ChosenBit() const noexcept { return chosen_; }

    QPoint InputPoint(int bit) const;
    QPoint OutputPoint(int bit) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void BitClicked(int bit);  // an input bit

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    int X(int bit) const;

    std::array<int, 64> destination_{};
    int chosen_ = 0;
};

}  // namespace jiami
