// SPDX-License-Identifier: MIT
// Which key the lab uses: the settings' key (never shown), or one the learner tries for this
// session only. The fields for another key come when asked for: most sessions keep the
// settings' key.
#pragma once

#include <QGroupBox>
#include <memory>

class QFormLayout;
class QLabel;
class QPushButton;

namespace jiami {

class KeyFields;
class LabSession;

class KeyPanel : public QGroupBox {
    Q_OBJECT

  public:
    explicit KeyPanel(LabSession& session, QWidget* parent = nullptr);
    ~KeyPanel() override;

  private:
    void ShowKeyFields();
    void UseSessionKey();
    void UseSettingsKey();
    void ShowKey();

    LabSession& session_;
    QFormLayout* form_;
    QLabel* which_;
    QPushButton* another_;
    std::unique_ptr<KeyFields> fields_;  // made when first asked for
    QLabel* error_ = nullptr;
};

}  // namespace jiami
