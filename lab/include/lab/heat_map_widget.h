// SPDX-License-Identifier: MIT
// Paints the strict-avalanche matrix: row i = the flipped input bit, column j = the output bit,
// each cell the share of samples in which output bit j changed; 0.5 (the ideal) is white,
// less is blue, more is red.
#pragma once

#include <QWidget>
#include <array>

namespace jiami {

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SacMatrix matrix_{};
    bool has_ = false;
    QString caption_;
};

QColor ProbabilityColour(double p);

}  // namespace jiami
