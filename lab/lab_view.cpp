// SPDX-License-Identifier: MIT
#include "lab/lab_view.h"

#include <QLayout>

#include "lab/background_runner.h"
#include "lab/lab_accessibility.h"

namespace jiami {

LabView::LabView(LabSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    InstallLabAccessibility();
}

void LabView::Stale() {
    stale_ = true;
    if (isVisible()) {
        stale_ = false;
        Refresh();
    }
}

int LabView::heightForWidth(int width) const {
    return layout() != nullptr ? layout()->totalMinimumHeightForWidth(width)
                               : QWidget::heightForWidth(width);
}

BackgroundRunner* LabView::NewRunner() {
    auto* runner = new BackgroundRunner(this);
    connect(runner, &BackgroundRunner::Failed, &session_, &LabSession::ReportError);
    return runner;
}

void LabView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) {
        stale_ = false;
        Refresh();
    }
}

}  // namespace jiami
