// SPDX-License-Identifier: MIT
// Breaking the cipher without brute force, one tab of five pages: the S-box's tables, the
// attacks that need no known plaintext, a differential walk, the weaknesses' figures, and how a
// seed builds the tables.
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
