// SPDX-License-Identifier: MIT
// 轮 Rounds: every state of the block's trace as an 8x8 grid, one large with what it holds and a
// strip of all; previous/next and a slider walk the steps. A click on a bit chooses it: the bits
// it depends on and the bits it reaches light up.
#pragma once

#include "lab/lab_view.h"

class QLabel;
class QPushButton;
class QSlider;

namespace jiami {

class BitGridWidget;
class GridStrip;

class RoundsView : public LabView {
    Q_OBJECT

  public:
    explicit RoundsView(LabSession& session, QWidget* parent = nullptr);

  protected:
    void Refresh() override;

  private:
    QString StepText() const;

    QSlider* stepSlider_;
    QPushButton* previous_;
    QPushButton* next_;
    QLabel* stepLabel_;
    BitGridWidget* stepGrid_;
    QLabel* stepInfo_;
    GridStrip* strip_;
};

}  // namespace jiami
