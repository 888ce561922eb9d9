// SPDX-License-Identifier: MIT
// Two weaknesses of the cipher to try with the real tables, a page of the attack view: the
// all-0xFF block, which every key leaves as it is at every round count (S keeps 255, P keeps
// bit 63), and the fixed points of S, columns that pass a substitution unchanged, with the 1-
// and 2-round strict-avalanche matrices measured on background threads to show how little two
// rounds mix. Beside them, the structure's weaknesses with their figures on the session's key
// (WeaknessFiguresPage).
#pragma once

#include <random>

#include "analysis/avalanche.h"
#include "lab/lab_view.h"

class QLabel;
class QPushButton;

namespace jiami {

class BackgroundRunner;
class HeatMapWidget;

class WeaknessPage : public LabView {
    Q_OBJECT

  public:
    explicit WeaknessPage(LabSession& session, QWidget* parent = nullptr);

    // Whether the 1- and 2-round matrices are being measured.
    bool MeasuringSac() const noexcept;

  protected:
    // The session key's fixed points, and a block of them through one substitution.
    void Refresh() override;

  private:
    void TryAllOnes();
    void MeasureSac();
    void ShowSac(const AvalancheStatistics& one, const AvalancheStatistics& two, int keyVersion);
    void KeyChanged();

    std::mt19937_64 random_;  // the random keys the all-0xFF block is tried under
    QLabel* allOnes_ = nullptr;
    QLabel* fixedPoints_ = nullptr;
    QPushButton* sacStart_ = nullptr;
    QLabel* sacInfo_ = nullptr;
    HeatMapWidget* sacOne_ = nullptr;
    HeatMapWidget* sacTwo_ = nullptr;
    BackgroundRunner* sac_;
};

}  // namespace jiami
