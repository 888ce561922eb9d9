// SPDX-License-Identifier: MIT
// The window's side of the guided tour: its panel in the left column, under the block and the
// key (where the column has room, so the window keeps its width), and each step set on the
// block panel and the views.
#include <QBoxLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include "lab/block_panel.h"
#include "lab/lab_view.h"
#include "lab/lab_window.h"
#include "lab/tour_panel.h"

namespace jiami {

void LabWindow::CreateTourButton() {
    auto* button = new QPushButton(QStringLiteral("导览 Tour"));
    button->setObjectName(QStringLiteral("tourButton"));
    button->setToolTip(QStringLiteral("一步一步的导览 (a guided tour, step by step), F1"));
    button->setCheckable(true);
    connect(button, &QPushButton::clicked, this, &LabWindow::ToggleTour);
    leftColumn_->insertWidget(leftColumn_->count() - 1, button);
}

void LabWindow::ToggleTour() {
    auto* button = findChild<QPushButton*>(QStringLiteral("tourButton"));
    if (tour_ != nullptr) {
        tour_->setHidden(!tour_->isHidden());
        button->setChecked(!tour_->isHidden());
        return;
    }
    button->setChecked(true);
    auto* box = new QGroupBox(QStringLiteral("导览 Tour"));
    box->setObjectName(QStringLiteral("tourBox"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* panel = new TourPanel([this](const TourStep& step) { return ShowTourStep(step); },
                                [this](const QString& view) { return ViewNamed(view) >= 0; });
    panel->SetRoundCounts(
        [this](std::uint64_t index) { return session_->Key().Tables().RoundCount(index); });
    layout->addWidget(panel);
    // Under the button, in place of the column's stretch.
    leftColumn_->insertWidget(leftColumn_->count() - 1, box, 1);
    box->show();  // now, not when the event loop comes round: a second click must find it shown
    tour_ = box;
    panel->SetTour(DefaultTour());
}

bool LabWindow::ShowTourStep(const TourStep& step) {
    // The block panel's own controls, so that it shows what the step set and stays editable.
    if (step.input != TourStep::Input::Unchanged) {
        blockPanel_->TypeBlock(
            step.input == TourStep::Input::Hex ? BlockPanel::HexSource : BlockPanel::TextSource,
            step.block);
    }
    if (step.index) {
        blockPanel_->ChooseIndex(*step.index);
    }
    if (step.direction) {
        blockPanel_->ChooseDirection(*step.direction);
    }
    const int view = ViewNamed(step.view);
    if (view < 0) {
        return false;
    }
    views_->setCurrentIndex(view);
    // What the step does not name starts afresh: no chosen bit, the view's own first choices
    // (a sub-page, a second block), its top.
    session_->ClearSelection();
    auto* area = static_cast<QScrollArea*>(views_->widget(view));
    if (auto* page = qobject_cast<LabView*>(area->widget())) {
        page->ResetChoices();
    }
    area->verticalScrollBar()->setValue(0);
    return true;
}

}  // namespace jiami
