// SPDX-License-Identifier: MIT
#include "lab/breaking_view.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "lab/chosen_attack_view.h"
#include "lab/differential_page.h"
#include "lab/sbox_tables_view.h"

namespace jiami {

BreakingView::BreakingView(LabSession& session, QWidget* parent) : LabView(session, parent) {
    setObjectName(QStringLiteral("breakingView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("breakingPages"));
    pages_->addTab(new SboxTablesView(session), QStringLiteral("差分与线性表 The S-box's tables"));
    pages_->addTab(new ChosenAttackView(session),
                   QStringLiteral("选择明文与只知中文 Chosen text, and text only"));
    pages_->addTab(new DifferentialPage(session), QStringLiteral("差分路径 Differential walk"));
    pages_->addTab(new WeaknessFiguresPage(session), QStringLiteral("弱点 Weaknesses"));
    layout->addWidget(pages_);
}

void BreakingView::ResetChoices() {
    pages_->setCurrentIndex(0);
}

}  // namespace jiami
