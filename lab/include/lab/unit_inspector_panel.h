// SPDX-License-Identifier: MIT
// The inspector beside 网络 Network's grid: a click on a matching unit of the network (or its
// number in the box) shows the unit's eight +-1 weights against the column's r0..r7 and its sum
// written out as 8 - 2 * (the bits where they differ); beside that, the S-box (S^-1 when
// decrypting) as a 16x16 table with the column's value and its image lit and the unit framed.
#pragma once

#include <QWidget>

#include "analysis/trace.h"
#include "analysis/unit_inspector.h"

class QLabel;
class QSpinBox;

namespace jiami {

class NetworkWidget;
class SboxTableWidget;

class UnitInspectorPanel : public QWidget {
    Q_OBJECT

  public:
    explicit UnitInspectorPanel(QWidget* parent = nullptr);

    // Clicks on `network`'s units choose the unit shown.
    void Watch(NetworkWidget* network);

    // A new column (or key, or direction): the unit that fires is shown until another is chosen.
    void SetColumn(std::shared_ptr<const KeyTables> key, int columnValue, TraceDirection direction);
    void SelectUnit(int unit);

    const UnitInspection& Inspection() const noexcept { return inspection_; }
    const KeyTableListing& Listing() const noexcept { return listing_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Show();

    std::shared_ptr<const KeyTables> key_;
    const KeyTables* listed_ = nullptr;  // the tables listing_ was read from
    KeyTableListing listing_;
    UnitInspection inspection_;
    NetworkWidget* network_ = nullptr;
    QSpinBox* unit_;
    QLabel* details_;
    QLabel* tableTitle_;
    SboxTableWidget* table_;
};

}  // namespace jiami
