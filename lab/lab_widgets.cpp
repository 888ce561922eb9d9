// SPDX-License-Identifier: MIT
#include "lab/lab_widgets.h"

#include <QPainter>
#include <algorithm>

#include "commands/files.h"
#include "lab/bit_grid_widget.h"
#include "lab/chart_widget.h"
#include "lab/lab_palette.h"

namespace jiami {

// Small pieces that several views share: labels, a file reader with a size limit, a chart of
// differing bits, a strip of state grids and a legend of their colours. GridStrip does its own
// layout: SetGrids matches the number of child grids to the states, ArrangementFor picks rows and
// cell size for a width, and Arrange places the children accordingly. Its height depends on its
// width, so heightForWidth uses the same calculation as Arrange.
QLabel* PlainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* WrappingLabel(const QString& text) {
    auto* label = PlainLabel(text);
    label->setWordWrap(true);
    return label;
}

void SetErrorColour(QLabel* label) {
    QPalette palette = label->palette();
    // The error colour is picked from the label's own palette, so it suits the light or dark
    // background the label has at this moment.
    palette.setColor(QPalette::WindowText, LabPalette::Of(palette).error);
    label->setPalette(palette);
}

std::optional<std::string> ReadLabFile(const std::filesystem::path& file, QString& error) {
    error.clear();
    try {
        InputFile in(file, InputFile::Accept::RegularFile);
        // A file over the limit gives no bytes and throws nothing, so its message is set here;
        // read failures come as exceptions and get theirs in the handler.
        std::optional<std::string> bytes = ReadWholeFile(in, MaxLabFileBytes);
        if (!bytes) {
            error = QStringLiteral("%1: 文件超过 16 MiB (larger than 16 MiB)").arg(FromPath(file));
        }
        return bytes;
    } catch (const std::exception& e) {
        error = FileErrorText(file, e);
    }
    return std::nullopt;
}

ChartModel DifferingBitsChart(const QString& title, const std::vector<int>& bitsPerStep,
                              const QString& reference) {
    const int states = static_cast<int>(bitsPerStep.size());
    ChartModel chart;
    chart.title = title;
    chart.xTitle = QStringLiteral("步 step");
    chart.yTitle = QStringLiteral("不同的位 bits");
    chart.xMin = 0;
    // Steps count from 0, so 17 states run from 0 to 16.
    chart.xMax = states - 1;
    chart.yMax = 64;
    chart.yStep = 16;
    ChartSeries bars{
        QStringLiteral("不同的位 differing bits"), ChartSeries::Bars, ChartSeries::Measured, {}};
    for (int s = 0; s < states; ++s) {
        bars.points.emplace_back(s, bitsPerStep[static_cast<std::size_t>(s)]);
    }
    chart.series.push_back(bars);
    // The reference line stands at 32, half of the block's 64 bits, and reaches half a step past
    // the first and last positions, so that it spans the outer bars.
    chart.series.push_back({reference,
                            ChartSeries::Dashed,
                            ChartSeries::Ideal,
                            {QPointF(-0.5, 32), QPointF(states - 0.5, 32)}});
    return chart;
}

ChartWidget* NewChart(const QString& name) {
    auto* chart = new ChartWidget;
    chart->setObjectName(name);
    chart->setMinimumHeight(180);
    return chart;
}

GridStrip::GridStrip(const QString& prefix, QWidget* parent) : QWidget(parent), prefix_(prefix) {
    // Not a fixed height: a fixed height is capped at the size hint's single row, below the
    // rows that heightForWidth asks for at a narrower width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void GridStrip::SetGrids(const std::vector<StateGrid>& grids, int current) {
    const int count = static_cast<int>(grids.size());
    const bool changed = count != Count();
    // Grids are added and removed at the end only, so a grid keeps its place in the strip and the
    // state number captured by its click handler stays right.
    while (Count() > count) {
        delete grids_.back();
        grids_.pop_back();
    }
    while (Count() < count) {
        const int state = Count();
        auto* grid = new BitGridWidget(true, this);
        grid->setObjectName(prefix_ + QString::number(state));
        connect(grid, &BitGridWidget::BitClicked, this,
                [this, state](int bit) { emit BitClicked(state, bit); });
        // A child made after its parent is already on screen stays hidden until it is shown
        // explicitly.
        grid->show();
        grids_.push_back(grid);
    }
    for (int s = 0; s < count; ++s) {
        grids_[static_cast<std::size_t>(s)]->SetGrid(grids[static_cast<std::size_t>(s)]);
        grids_[static_cast<std::size_t>(s)]->SetCurrent(s == current);
    }
    // With the same number of grids the places do not change; a new width is handled by
    // resizeEvent.
    if (changed) {
        Arrange();
        updateGeometry();
    }
}

// One row while a grid keeps cells of 9 pixels or more, else two rows, else three; never below
// cells of 5 pixels.
GridStrip::Arrangement GridStrip::ArrangementFor(int width) const {
    constexpr int Gap = 4;
    const int text = fontMetrics().height();
    const int count = std::max(1, Count());
    Arrangement a;
    int cell = 12;
    // For 17 grids in 1000 pixels, one row leaves 55 pixels a grid and cells of 6, which is too
    // small; two rows of 9 leave 107 pixels and cells of 12, so the loop stops there.
    for (a.rows = 1; a.rows <= 3; ++a.rows) {
        a.perRow = (count + a.rows - 1) / a.rows;
        const int room = (width - (a.perRow - 1) * Gap) / a.perRow;
        cell = std::clamp((room - 4) / 8, 5, 12);
        if (cell >= 9) {
            break;
        }
    }
    // A loop that ends without a break leaves rows at 4, so it is brought back to 3, with the
    // small cells found for three rows.
    a.rows = std::min(a.rows, 3);
    a.perRow = (count + a.rows - 1) / a.rows;
    a.grid = QSize(8 * cell + 4, 8 * cell + text + 6);
    return a;
}

// Places the grids for the strip's width. The strip's height follows its width through
// heightForWidth, which the layout asks; setting a minimum height from here would resize the
// strip from inside its own resize, and a scroll bar that comes and goes with that height
// changes the width again, without end.
void GridStrip::Arrange() {
    constexpr int Gap = 4;
    const Arrangement a = ArrangementFor(width());
    for (int s = 0; s < Count(); ++s) {
        BitGridWidget* grid = grids_[static_cast<std::size_t>(s)];
        grid->setFixedSize(a.grid);
        grid->move((s % a.perRow) * (a.grid.width() + Gap),
                   (s / a.perRow) * (a.grid.height() + Gap));
    }
}

int GridStrip::heightForWidth(int width) const {
    const Arrangement a = ArrangementFor(width);
    // The 4 is the gap between rows and has to equal Gap in Arrange, or the last row would not fit
    // the height.
    return a.rows * a.grid.height() + (a.rows - 1) * 4;
}

// Neither hint reads the strip's own width: a hint that changed with each resize would start the
// loop that heightForWidth avoids.
QSize GridStrip::sizeHint() const {
    const int wide = std::max(1, Count()) * (8 * 12 + 8);
    return QSize(wide, heightForWidth(wide));
}

QSize GridStrip::minimumSizeHint() const {
    constexpr int Narrowest = 8 * 8 * 5;
    return QSize(Narrowest, heightForWidth(sizeHint().width()));
}

void GridStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

ColourLegend::ColourLegend(std::vector<Entry> entries, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)) {
    QStringList texts;
    for (const Entry& entry : entries_) {
        texts << entry.text;
    }
    setAccessibleName(QStringLiteral("图例 legend"));
    setFocusPolicy(Qt::TabFocus);  // so that a screen reader reaches its text
    setAccessibleDescription(texts.join(QStringLiteral("; ")));
}

QSize ColourLegend::sizeHint() const {
    const int text = fontMetrics().height();
    int width = 0;
    for (const Entry& entry : entries_) {
        // An entry takes a square swatch, a gap of 4, its text and a blank as wide as the swatch;
        // paintEvent advances x by the same sum.
        width += text + 4 + fontMetrics().horizontalAdvance(entry.text) + text;
    }
    return QSize(width, text + 4);
}

void ColourLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const LabPalette colours = LabPalette::Of(palette());
    const int text = fontMetrics().height();
    int x = 0;
    for (const Entry& entry : entries_) {
        const QRect swatch(x, 2, text, text);
        switch (entry.swatch) {
            case SetBit:
                painter.fillRect(swatch, colours.set);
                break;
            case ClearBit:
                painter.fillRect(swatch, colours.clear);
                break;
            case Dependency:
            case Difference: {
                // A ring around a 0 bit, as the grids mark a lit bit.
                painter.fillRect(
                    swatch, entry.swatch == Dependency ? colours.dependency : colours.difference);
                const int m = BitGridWidget::LitRingWidth(text);
                painter.fillRect(swatch.adjusted(m, m, -m, -m), colours.clear);
                break;
            }
            case Chosen:
                painter.fillRect(swatch, colours.clear);
                painter.setPen(QPen(colours.chosen, 2));
                painter.drawRect(swatch.adjusted(1, 1, -2, -2));
                break;
        }
        painter.setPen(colours.line);
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        painter.setPen(colours.ink);
        const int w = fontMetrics().horizontalAdvance(entry.text);
        painter.drawText(QRect(x + text + 4, 0, w + 2, text + 4), Qt::AlignLeft | Qt::AlignVCenter,
                         entry.text);
        x += text + 4 + w + text;
    }
}

}  // namespace jiami
