// SPDX-License-Identifier: MIT
// A tab of the lab: one view of the session, drawn from it. A view names the session's signals
// that concern it (RefreshOn); a change marks it out of date, and it draws itself again at once
// when it is on show, else when it is next shown, so that hidden views cost nothing.
#pragma once

#include <QWidget>

#include "lab/lab_session.h"

namespace jiami {

class BackgroundRunner;

class LabView : public QWidget {
    Q_OBJECT

  public:
    explicit LabView(LabSession& session, QWidget* parent = nullptr);

    // The least height the view needs at `width`, its strips of grids whole. The scroll area a
    // view stands in never makes it lower than this, so asking for the layout's preferred
    // height would bring a scroll bar where the large grid could have shrunk instead.
    int heightForWidth(int width) const override;

    // Back to the view's first choices of its own (a sub-page, a second block), so that a tour
    // step that names the block, index and direction leaves nothing else from before.
    virtual void ResetChoices() {}

  protected:
    // Draws the view from the session and the view's own controls.
    virtual void Refresh() = 0;

    // Refresh when `signal` of the session comes.
    template <typename Signal>
    void RefreshOn(Signal signal) {
        connect(&session_, signal, this, &LabView::Stale);
    }
    // The view is out of date: refreshed now when it is on show, else when next shown.
    void Stale();

    // A runner for the view's background work, whose errors reach the learner the one way every
    // error of the lab does: through the session to the window.
    BackgroundRunner* NewRunner();

    void showEvent(QShowEvent* event) override;

    LabSession& session_;

  private:
    bool stale_ = true;
};

}  // namespace jiami
