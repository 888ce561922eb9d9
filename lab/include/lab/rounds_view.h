// SPDX-License-Identifier: MIT
// 轮 Rounds: every state of the block's trace as an 8x8 grid, one large with what it holds and a
// strip of all; previous/next and a slider walk the steps. A click on a bit chooses it: the bits
// it depends on and the bits it reaches light up. With 差分 difference on, each state of the strip
// marks the bits of a differential trail's difference there instead, the trail's predicted and
// measured probability per round below the strip.
#pragma once

#include <optional>

#include "analysis/differential_walk.h"
#include "lab/lab_view.h"

class QCheckBox;
class QLabel;
class QLineEdit;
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
    // The walk for the trace's round count, worked out again only when the key, the difference
    // or the round count changed; nothing when the marks are off or the trace decrypts.
    const DifferentialWalk* Walk();
    void ShowWalk(std::vector<StateGrid>& grids);

    QSlider* stepSlider_;
    QPushButton* previous_;
    QPushButton* next_;
    QLabel* stepLabel_;
    BitGridWidget* stepGrid_;
    QLabel* stepInfo_;
    GridStrip* strip_;
    QCheckBox* showWalk_;
    QLineEdit* walkDifference_;
    QLabel* walkSummary_;
    std::optional<DifferentialWalk> walk_;
};

}  // namespace jiami
