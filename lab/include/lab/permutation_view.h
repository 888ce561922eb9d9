// SPDX-License-Identifier: MIT
// 置换 Permutation: the 64 wires of the bit permutation in the trace's direction, one bit's wire
// drawn strong with its cycle; it follows the bit chosen in the other views.
#pragma once

#include "lab/lab_view.h"

class QLabel;
class QSpinBox;

namespace jiami {

class WireWidget;

class PermutationView : public LabView {
    Q_OBJECT

  public:
    explicit PermutationView(LabSession& session, QWidget* parent = nullptr);

  protected:
    void Refresh() override;

  private:
    QSpinBox* wireBit_;
    WireWidget* wires_;
    QLabel* wireInfo_;
};

}  // namespace jiami
