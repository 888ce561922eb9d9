// SPDX-License-Identifier: MIT
// Breaking the cipher without brute force, one tab of three pages: the S-box's tables, a
// differential walk on the session's key, and how a seed builds the tables (the attacks without
// known plaintext and the weaknesses' figures are in the attack view).
#pragma once

#include "lab/lab_view.h"

class QTabWidget;

namespace jiami {

class BreakingView : public LabView {
    Q_OBJECT
  public:
    explicit BreakingView(LabSession& session, QWidget* parent = nullptr);
    void ResetChoices() override;

  protected:
    void Refresh() override {}  // each page draws itself when shown

  private:
    QTabWidget* pages_;
};

}  // namespace jiami
