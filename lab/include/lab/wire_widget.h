// SPDX-License-Identifier: MIT
// Paints the permutation as 64 wires: the bits of the state before it along the top, the bits
// after it along the bottom, a wire from each input bit to where it goes, the chosen bit's wire
// drawn strong; with a state given, each bit's value (0 or 1) beside its end. A click on either
// row chooses that bit.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

class QPainter;

namespace jiami {

struct LabPalette;

class WireWidget : public QWidget {
    Q_OBJECT

  public:
    explicit WireWidget(QWidget* parent = nullptr);

    // destination[i]: the output position of input bit i.
    void SetWires(const std::array<int, 64>& destination, int chosenBit);
    // The block's bits before and after the permutation (bit n = 8 * row + column), or none.
    void SetValues(std::optional<std::uint64_t> before, std::optional<std::uint64_t> after);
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
    // Where everything is drawn, from the widget's size and font: the two rows of bit ends with
    // the tick labels outside them and the captions outside those.
    struct Geometry {
        int text = 0;
        int inputY = 0;
        int outputY = 0;
        int dot = 0;  // a bit end's radius
        double step = 0;
        int X(int bit) const;
        QRect TopCaption(int width) const { return QRect(0, 0, width, text); }
        QRect BottomCaption(int width) const { return QRect(0, outputY + 3 * text, width, text); }
    };
    Geometry Layout() const;
    void DrawWires(QPainter& painter, const Geometry& g, const LabPalette& colours) const;
    void DrawEnds(QPainter& painter, const Geometry& g, const LabPalette& colours) const;
    void UpdateAccessibleText();

    std::array<int, 64> destination_{};
    int chosen_ = 0;
    std::optional<std::uint64_t> before_;
    std::optional<std::uint64_t> after_;
};

}  // namespace jiami
