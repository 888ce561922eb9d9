// SPDX-License-Identifier: MIT
// Small pieces the lab's window and views share: labels, a strip of grids, paths as text.
#pragma once

#include <QLabel>
#include <QScrollArea>
#include <exception>
#include <filesystem>
#include <vector>

#include "lab/state_grid.h"

class QBoxLayout;

namespace jiami {

class BitGridWidget;
class ChartWidget;

// A label whose lines are broken by hand: a word-wrapped label searches for its width in every
// size hint, laying its text out again each time, which start-up pays for on the first view.
QLabel* PlainLabel(const QString& text = {});
QLabel* WrappingLabel(const QString& text = {});
// A label for what is wrong with an input, in the error colour.
void SetErrorColour(QLabel* label);
ChartWidget* NewChart(const QString& name);

QString FromPath(const std::filesystem::path& path);
std::filesystem::path ToPath(const QString& text);
// What went wrong with `file`: its name, then the error's text ("Out of memory" for a failed
// allocation).
QString FileErrorText(const std::filesystem::path& file, const std::exception& error);

// A horizontal strip of small grids, one per state, that scrolls when it does not fit. Grid s
// is named `prefix` followed by s.
class GridStrip : public QScrollArea {
    Q_OBJECT

  public:
    explicit GridStrip(const QString& prefix, QWidget* parent = nullptr);

    // Shows `grids`, one small grid each, the one at `current` tinted (-1 for none).
    void SetGrids(const std::vector<StateGrid>& grids, int current);
    BitGridWidget* Grid(int state) const { return grids_[static_cast<std::size_t>(state)]; }
    int Count() const noexcept { return static_cast<int>(grids_.size()); }

  signals:
    void BitClicked(int state, int bit);

  private:
    QString prefix_;
    QBoxLayout* layout_;
    std::vector<BitGridWidget*> grids_;
};

}  // namespace jiami
