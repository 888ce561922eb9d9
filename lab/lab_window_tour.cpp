// SPDX-License-Identifier: MIT
// The window's side of the guided tour: its panel in the left column, under the block and the
// key (where the column has room, so the window keeps its width), and each step set on the
// block panel and the views.
#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "lab/block_index_box.h"
#include "lab/lab_window.h"
#include "lab/tour_panel.h"

namespace jiami {

void LabWindow::CreateTourButton() {
    auto* button = new QPushButton(QStringLiteral("导览 Tour"));
    button->setObjectName(QStringLiteral("tourButton"));
    button->setToolTip(QStringLiteral("一步一步的导览 (a guided tour, step by step), F1"));
    button->setShortcut(QKeySequence(Qt::Key_F1));
    button->setCheckable(true);
    connect(button, &QPushButton::clicked, this, &LabWindow::ToggleTour);
    leftColumn_->insertWidget(leftColumn_->count() - 1, button);
}

void LabWindow::ToggleTour() {
    if (tour_ != nullptr) {
        tour_->setHidden(!tour_->isHidden());
        findChild<QPushButton*>(QStringLiteral("tourButton"))->setChecked(!tour_->isHidden());
        return;
    }
    findChild<QPushButton*>(QStringLiteral("tourButton"))->setChecked(true);
    auto* box = new QGroupBox(QStringLiteral("导览 Tour"));
    box->setObjectName(QStringLiteral("tourBox"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* panel = new TourPanel([this](const TourStep& step) { return ShowTourStep(step); },
                                [this](const QString& view) { return ViewNamed(view) >= 0; });
    layout->addWidget(panel);
    // Under the button, in place of the column's stretch.
    leftColumn_->insertWidget(leftColumn_->count() - 1, box, 1);
    box->show();  // now, not when the event loop comes round: a second click must find it shown
    tour_ = box;
    panel->SetTour(DefaultTour());
}

int LabWindow::ViewNamed(const QString& name) const {
    for (int view = 0; view < views_->count(); ++view) {
        if (views_->tabText(view).section(u' ', -1).toLower() == name) {
            return view;
        }
    }
    return -1;
}

bool LabWindow::ShowTourStep(const TourStep& step) {
    // The block panel's own controls, so that it shows what the step set and stays editable.
    if (step.input != TourStep::Input::Unchanged) {
        source_->setCurrentIndex(step.input == TourStep::Input::Hex ? 0 : 1);
        blockInput_->setText(step.block);
    }
    if (step.index) {
        index_->SetValue(*step.index);
    }
    if (step.direction) {
        direction_->setCurrentIndex(*step.direction == TraceDirection::Encrypt ? 0 : 1);
    }
    const int view = ViewNamed(step.view);
    if (view < 0) {
        return false;
    }
    views_->setCurrentIndex(view);
    return true;
}

}  // namespace jiami
