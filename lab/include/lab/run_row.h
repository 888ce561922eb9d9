// SPDX-License-Identifier: MIT
// The row that runs a background job: the job's own settings first, then Start, Cancel and a
// progress bar. The row follows its runner: while a job runs only Cancel is enabled (with the
// settings put beside it by AddSetting), progress fills the bar, and when the job ends Start is
// back. The job itself is the view's, started on StartClicked.
#pragma once

#include <QWidget>
#include <vector>

class QHBoxLayout;
class QProgressBar;
class QPushButton;

namespace jiami {

class BackgroundRunner;

class RunRow : public QWidget {
    Q_OBJECT

  public:
    // The buttons and the bar are named `name` after "start", "cancel" and "Progress"
    // ("startSearch", "cancelSearch", "searchProgress" for "Search").
    RunRow(BackgroundRunner* runner, const QString& startText, const QString& name,
           QWidget* parent = nullptr);

    // A setting of the job, shown before Start and disabled while a job runs; with a label, the
    // label names the setting for a screen reader.
    void AddSetting(QWidget* setting, const QString& label = {});
    // A widget before Start that stays enabled (a label, a stretch).
    void AddWidget(QWidget* widget, int stretch = 0);

    // Says the job the view just started is running, or that none is.
    void SetRunning(bool running);
    // The bar full: the job ran to its end.
    void Complete();
    void Reset();  // the bar empty
    QProgressBar* Bar() const noexcept { return bar_; }

  signals:
    void StartClicked();
    void RunningChanged(bool running);

  private:
    BackgroundRunner* runner_;
    QHBoxLayout* settings_;
    QPushButton* start_;
    QPushButton* cancel_;
    QProgressBar* bar_;
    std::vector<QWidget*> disabledWhileRunning_;
};

}  // namespace jiami
