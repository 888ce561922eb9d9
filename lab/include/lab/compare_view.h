// SPDX-License-Identifier: MIT
// 对比 Compare: the session's block (A) and a second block (B) traced together, B with its own
// bytes, index and, if asked, another seed and schedule: at every step both states, their XOR
// and the number of bits that differ, as three strips and a chart. A click on a bit of A's
// input flips that bit in B: the differential view, and "what does another seed change".
#pragma once

#include <memory>

#include "analysis/block_comparison.h"
#include "lab/key_fields.h"
#include "lab/lab_view.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace jiami {

class BlockIndexBox;
class ChartWidget;
class GridStrip;

class CompareView : public LabView {
    Q_OBJECT

  public:
    explicit CompareView(LabSession& session, QWidget* parent = nullptr);

    const BlockComparison& Comparison() const noexcept { return comparison_; }

  protected:
    void Refresh() override;
    void ResetChoices() override;

  private:
    void FlipBitOfB(int state, int bit);
    void SecondKeyChanged();
    void DrawComparison();

    BlockComparison comparison_;
    std::shared_ptr<const KeyTables> keyB_;  // null: A's key
    QLineEdit* blockB_;
    BlockIndexBox* indexB_;
    QCheckBox* sameIndex_;
    QCheckBox* otherKey_;
    // B's own key, when another key is checked.
    std::unique_ptr<KeyFields> fieldsB_ = std::make_unique<KeyFields>(
        QStringLiteral("compareSeed"), QStringLiteral("compareSchedule"));
    QLabel* inputError_;
    GridStrip* stripA_;
    GridStrip* stripB_;
    GridStrip* stripXor_;
    ChartWidget* chart_;
    QLabel* info_;
};

}  // namespace jiami
