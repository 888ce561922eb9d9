// SPDX-License-Identifier: MIT
// 导览 Tour: the side panel that walks a class through a tour, one step at a time: it asks the
// window to set the step's block, index, direction and view, and shows the step's idea and
// its question. Another tour can be opened from a file.
#pragma once

#include <QWidget>
#include <functional>

#include "lab/tour.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace jiami {

class TourPanel : public QWidget {
    Q_OBJECT

  public:
    // `show` sets the lab to a step; false when the step names no view of the lab. A tour file
    // that names a view `hasView` does not know is refused.
    TourPanel(std::function<bool(const TourStep&)> show, ViewCheck hasView,
              QWidget* parent = nullptr);
    // The round count of a block under the key in use, for the steps' "{rounds N}".
    void SetRoundCounts(std::function<int(std::uint64_t)> roundsOf);

    void SetTour(Tour tour);
    const Tour& CurrentTour() const noexcept { return tour_; }
    int Step() const noexcept { return step_; }
    void GoTo(int step);
    // Opens a tour file; false, with the error shown in the panel, when it is not a tour.
    bool OpenTour(const std::filesystem::path& file);

  private:
    void BrowseTour();

    std::function<bool(const TourStep&)> show_;
    ViewCheck hasView_;
    std::function<int(std::uint64_t)> roundsOf_;
    Tour tour_;
    int step_ = 0;
    QScrollArea* textArea_;
    QLabel* tourTitle_;
    QLabel* counter_;
    QLabel* stepTitle_;
    QLabel* explanation_;
    QLabel* question_;
    QLabel* error_;
    QPushButton* previous_;
    QPushButton* next_;
};

}  // namespace jiami
