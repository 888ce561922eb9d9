// SPDX-License-Identifier: MIT
// Paints one column's threshold network: the eight input bits, the 256 units of the matching
// layer as a 16x16 grid shaded by their sums (the unit that reached 8 stands out; units whose
// byte is a fixed point of the S-box carry a green corner), and the eight output bits with their
// sums.
#pragma once

#include <QWidget>
#include <vector>

#include "analysis/network_view.h"

namespace jiami {

class NetworkWidget : public QWidget {
    Q_OBJECT

  public:
    explicit NetworkWidget(QWidget* parent = nullptr);

    void SetNetwork(const ColumnNetwork& network, const std::vector<int>& fixedPoints);
    const ColumnNetwork& Network() const noexcept { return network_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ColumnNetwork network_;
    std::vector<bool> fixed_ = std::vector<bool>(256, false);
};

// The colour of a matching sum, -8 (pale) to 6 (strong); 8, the unit that fires, is red.
QColor SumColour(int sum);

}  // namespace jiami
