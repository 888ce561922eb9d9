// SPDX-License-Identifier: MIT
#include "lab/breaking_view.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "lab/differential_page.h"
#include "lab/sbox_tables_view.h"
#include "lab/seed_build_page.h"

namespace jiami {

BreakingView::BreakingView(LabSession& session, QWidget* parent) : LabView(session, parent) {
    setObjectName(QStringLiteral("breakingView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("breakingPages"));
    pages_->addTab(new SboxTablesView(session), QStringLiteral("差分与线性表 S-box tables"));
    pages_->addTab(new DifferentialPage(session), QStringLiteral("差分路径 Walk"));
    pages_->addTab(new SeedBuildPage, QStringLiteral("种子建表 Seed to tables"));
    layout->addWidget(pages_);
}

void BreakingView::ResetChoices() {
    pages_->setCurrentIndex(0);
}

}  // namespace jiami
