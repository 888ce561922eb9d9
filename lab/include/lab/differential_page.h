// SPDX-License-Identifier: MIT
// A differential walk on the session's key: an input difference followed through the rounds,
// each round's columns before and after S with their counts, the trail's probability beside the
// share of encrypted pairs that followed it.
#pragma once

#include "lab/lab_view.h"

class QLabel;
class QLineEdit;
class QSpinBox;

namespace jiami {

class DifferentialPage : public LabView {
    Q_OBJECT
  public:
    explicit DifferentialPage(LabSession& session, QWidget* parent = nullptr);

  protected:
    void Refresh() override;

  private:
    QLineEdit* difference_;
    QSpinBox* rounds_;
    QLabel* walk_;
};

// The weaknesses of the session's key, each with its figure.
class WeaknessFiguresPage : public LabView {
    Q_OBJECT
  public:
    explicit WeaknessFiguresPage(LabSession& session, QWidget* parent = nullptr);

  protected:
    void Refresh() override;

  private:
    QLabel* figures_;
};

}  // namespace jiami
