// SPDX-License-Identifier: MIT
// Small pieces the lab's window and views share: labels, a strip of grids, paths as text.
#pragma once

#include <QLabel>
#include <QWidget>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/error_box.h"  // FileErrorText
#include "desktop/paths.h"
#include "lab/state_grid.h"

namespace jiami {

class BitGridWidget;
class ChartWidget;
struct ChartModel;

// A label whose lines are broken by hand: a word-wrapped label searches for its width in every
// size hint, laying its text out again each time, which start-up pays for on the first view.
QLabel* PlainLabel(const QString& text = {});
QLabel* WrappingLabel(const QString& text = {});
// A label for what is wrong with an input, in the error colour.
void SetErrorColour(QLabel* label);
ChartWidget* NewChart(const QString& name);
// A bar of the differing bits at each step (0 to 64), with a dashed line at 32 named
// `reference`: what two unrelated blocks would show.
ChartModel DifferingBitsChart(const QString& title, const std::vector<int>& bitsPerStep,
                              const QString& reference);

// Files the lab reads whole: the text area's own capacity.
inline constexpr std::size_t MaxLabFileBytes = 16u << 20;

// The whole of `file`, a regular file of at most MaxLabFileBytes (a FIFO or a device would hold
// the window until someone wrote to it: refused at once); nothing, with `error` set to what went
// wrong with it, otherwise. `error` is emptied when the file is read.
std::optional<std::string> ReadLabFile(const std::filesystem::path& file, QString& error);

// A strip of small grids, one per state, in as few rows as let every grid show whole: the 21
// states of 10 rounds fit the window's width without scrolling. Grid s is named `prefix`
// followed by s.
class GridStrip : public QWidget {
    Q_OBJECT

  public:
    explicit GridStrip(const QString& prefix, QWidget* parent = nullptr);

    // Shows `grids`, one small grid each, the one at `current` tinted (-1 for none).
    void SetGrids(const std::vector<StateGrid>& grids, int current);
    BitGridWidget* Grid(int state) const { return grids_[static_cast<std::size_t>(state)]; }
    int Count() const noexcept { return static_cast<int>(grids_.size()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  signals:
    void BitClicked(int state, int bit);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // How the grids are laid out at a width: rows, grids per row and a grid's size.
    struct Arrangement {
        int rows = 1;
        int perRow = 1;
        QSize grid;
    };
    Arrangement ArrangementFor(int width) const;
    void Arrange();

    QString prefix_;
    std::vector<BitGridWidget*> grids_;
};

// A row of colour swatches, each with what it means, drawn in the lab palette's colours.
class ColourLegend : public QWidget {
    Q_OBJECT

  public:
    enum Swatch { SetBit, ClearBit, Dependency, Difference, Chosen };
    struct Entry {
        Swatch swatch;
        QString text;
    };
    explicit ColourLegend(std::vector<Entry> entries, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Cut at the right rather than widen a view that is already narrow.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<Entry> entries_;
};

}  // namespace jiami
