// SPDX-License-Identifier: MIT
#include "lab/run_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "lab/background_runner.h"

namespace jiami {

namespace {

constexpr int BarSteps = 1000;

}  // namespace

RunRow::RunRow(BackgroundRunner* runner, const QString& startText, const QString& name,
               QWidget* parent)
    : QWidget(parent),
      runner_(runner),
      settings_(new QHBoxLayout),
      start_(new QPushButton(startText)),
      cancel_(new QPushButton(QStringLiteral("取消 Cancel"))),
      bar_(new QProgressBar) {
    start_->setObjectName(QStringLiteral("start") + name);
    cancel_->setObjectName(QStringLiteral("cancel") + name);
    cancel_->setEnabled(false);
    QString barName = name;
    barName[0] = barName[0].toLower();
    bar_->setObjectName(barName + QStringLiteral("Progress"));
    bar_->setAccessibleName(QStringLiteral("进度 progress"));
    bar_->setRange(0, BarSteps);
    bar_->setValue(0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    settings_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(settings_);
    layout->addWidget(start_);
    layout->addWidget(cancel_);
    layout->addWidget(bar_, 1);
    connect(start_, &QPushButton::clicked, this, [this] {
        Reset();
        emit StartClicked();
        SetRunning(runner_->Running());
    });
    connect(cancel_, &QPushButton::clicked, runner_, &BackgroundRunner::Cancel);
    connect(runner_, &BackgroundRunner::Progress, this, [this](quint64 done, quint64 total) {
        if (total > 0) {
            bar_->setValue(static_cast<int>(BarSteps * done / total));
        }
    });
    connect(runner_, &BackgroundRunner::Finished, this, [this] { SetRunning(false); });
}

void RunRow::AddSetting(QWidget* setting, const QString& label) {
    if (!label.isEmpty()) {
        auto* name = new QLabel(label);
        name->setBuddy(setting);
        settings_->addWidget(name);
    }
    settings_->addWidget(setting);
    disabledWhileRunning_.push_back(setting);
}

void RunRow::AddWidget(QWidget* widget, int stretch) {
    settings_->addWidget(widget, stretch);
}

void RunRow::SetRunning(bool running) {
    for (QWidget* setting : disabledWhileRunning_) {
        setting->setEnabled(!running);
    }
    start_->setEnabled(!running);
    cancel_->setEnabled(running);
    emit RunningChanged(running);
}

void RunRow::Complete() {
    bar_->setValue(BarSteps);
}

void RunRow::Reset() {
    bar_->setValue(0);
}

}  // namespace jiami
