// SPDX-License-Identifier: MIT
// 雪崩 Avalanche: one block with one input bit flipped (every state with the bits that differ,
// and a chart of their number per step), and the avalanche measured over many random blocks on
// background threads (the mean bits changed by round count and the strict-avalanche matrix).
#pragma once

#include <optional>

#include "analysis/avalanche.h"
#include "lab/lab_view.h"

class QLabel;
class QSpinBox;
class QTabWidget;

namespace jiami {

class BackgroundRunner;
class RunRow;
class BitGridWidget;
class ChartWidget;
class GridStrip;
class HeatMapWidget;

class AvalancheView : public LabView {
    Q_OBJECT

  public:
    explicit AvalancheView(LabSession& session, QWidget* parent = nullptr);

    // The flipped block's avalanche, once a bit was flipped.
    const BlockAvalanche* Avalanche() const noexcept {
        return flipBit_ >= 0 ? &avalanche_ : nullptr;
    }
    // Whether a measurement over many blocks runs, and the last one's result.
    bool Measuring() const noexcept;
    const AvalancheStatistics& Measured() const noexcept { return measured_; }

  protected:
    void Refresh() override;
    void ResetChoices() override;

  private:
    QWidget* CreateOneBlockPage();
    QWidget* CreateManyBlocksPage();
    void FlipBit(int bit);
    void StartMeasuring();
    void ShowMeasured(const AvalancheStatistics& result, int keyVersion, TraceDirection direction);
    void KeyChanged();

    int flipBit_ = -1;
    QTabWidget* tabs_;  // one block, many blocks
    BlockAvalanche avalanche_;
    AvalancheStatistics measured_;

    BitGridWidget* flipGrid_ = nullptr;
    QLabel* flipInfo_ = nullptr;
    ChartWidget* differenceChart_ = nullptr;
    GridStrip* differenceStrip_ = nullptr;
    QSpinBox* samples_ = nullptr;
    QSpinBox* sacRounds_ = nullptr;
    RunRow* run_ = nullptr;
    QLabel* aggregateInfo_ = nullptr;
    ChartWidget* meanChart_ = nullptr;
    HeatMapWidget* heatMap_ = nullptr;
    BackgroundRunner* runner_;
};

}  // namespace jiami
