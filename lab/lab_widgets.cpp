// SPDX-License-Identifier: MIT
#include "lab/lab_widgets.h"

#include <QHBoxLayout>
#include <new>

#include "lab/bit_grid_widget.h"
#include "lab/chart_widget.h"
#include "lab/lab_palette.h"

namespace jiami {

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
    palette.setColor(QPalette::WindowText, LabPalette::Of(palette).error);
    label->setPalette(palette);
}

ChartWidget* NewChart(const QString& name) {
    auto* chart = new ChartWidget;
    chart->setObjectName(name);
    chart->setMinimumHeight(180);
    return chart;
}

QString FromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

QString FileErrorText(const std::filesystem::path& file, const std::exception& error) {
    const bool memory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    return QStringLiteral("%1: %2").arg(
        FromPath(file), memory ? QStringLiteral("Out of memory") : QString::fromUtf8(error.what()));
}

GridStrip::GridStrip(const QString& prefix, QWidget* parent)
    : QScrollArea(parent), prefix_(prefix) {
    auto* inner = new QWidget;
    layout_ = new QHBoxLayout(inner);
    layout_->setContentsMargins(2, 2, 2, 2);
    layout_->addStretch();
    setWidget(inner);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMinimumHeight(150);
}

void GridStrip::SetGrids(const std::vector<StateGrid>& grids, int current) {
    const int count = static_cast<int>(grids.size());
    while (Count() > count) {
        delete grids_.back();
        grids_.pop_back();
    }
    while (Count() < count) {
        const int state = Count();
        auto* grid = new BitGridWidget(true);
        grid->setObjectName(prefix_ + QString::number(state));
        layout_->insertWidget(state, grid);
        connect(grid, &BitGridWidget::BitClicked, this,
                [this, state](int bit) { emit BitClicked(state, bit); });
        grids_.push_back(grid);
    }
    for (int s = 0; s < count; ++s) {
        grids_[static_cast<std::size_t>(s)]->SetGrid(grids[static_cast<std::size_t>(s)]);
        grids_[static_cast<std::size_t>(s)]->SetCurrent(s == current);
    }
}

}  // namespace jiami
