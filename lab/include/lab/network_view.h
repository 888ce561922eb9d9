// SPDX-License-Identifier: MIT
// 网络 Network: one column's substitution as the threshold network computes it, for any
// substitution of the trace; it follows the step on show to its substitution, or the next.
#pragma once

#include "lab/lab_view.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace jiami {

class NetworkWidget;
class UnitInspectorPanel;

class NetworkView : public LabView {
    Q_OBJECT

  public:
    explicit NetworkView(LabSession& session, QWidget* parent = nullptr);

  protected:
    void Refresh() override;

  private:
    void ListSubstitutions();
    void DrawNetwork();

    QComboBox* substitution_;
    QSpinBox* column_;
    NetworkWidget* network_;
    QLabel* networkInfo_;
    UnitInspectorPanel* inspector_;
    bool followStep_ = true;  // the step moved since the view last drew
};

}  // namespace jiami
