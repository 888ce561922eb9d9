// SPDX-License-Identifier: MIT
#include "lab/tour_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "lab/file_chooser.h"
#include "lab/lab_widgets.h"

namespace jiami {

TourPanel::TourPanel(std::function<bool(const TourStep&)> show, ViewCheck hasView, QWidget* parent)
    : QWidget(parent), show_(std::move(show)), hasView_(std::move(hasView)) {
    setObjectName(QStringLiteral("tourPanel"));
    auto* layout = new QVBoxLayout(this);
    // The step's text scrolls in its own area above the buttons: in a short column a label
    // squeezed by its layout would lose its first and last lines instead.
    auto* text = new QWidget;
    auto* textLayout = new QVBoxLayout(text);
    textLayout->setContentsMargins(0, 0, 0, 0);
    tourTitle_ = WrappingLabel();
    tourTitle_->setObjectName(QStringLiteral("tourTitle"));
    QFont bold = tourTitle_->font();
    bold.setBold(true);
    tourTitle_->setFont(bold);
    textLayout->addWidget(tourTitle_);
    counter_ = PlainLabel();
    counter_->setObjectName(QStringLiteral("tourCounter"));
    textLayout->addWidget(counter_);
    stepTitle_ = WrappingLabel();
    stepTitle_->setObjectName(QStringLiteral("tourStepTitle"));
    stepTitle_->setFont(bold);
    textLayout->addWidget(stepTitle_);
    explanation_ = WrappingLabel();
    explanation_->setObjectName(QStringLiteral("tourExplanation"));
    textLayout->addWidget(explanation_);
    question_ = WrappingLabel();
    question_->setObjectName(QStringLiteral("tourQuestion"));
    textLayout->addWidget(question_);
    error_ = WrappingLabel();
    error_->setObjectName(QStringLiteral("tourError"));
    SetErrorColour(error_);
    textLayout->addWidget(error_);
    textLayout->addStretch(1);
    for (QLabel* label : {tourTitle_, stepTitle_, explanation_, question_, error_}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    textArea_ = new QScrollArea;
    textArea_->setObjectName(QStringLiteral("tourText"));
    textArea_->setAccessibleName(QStringLiteral("导览的这一步 the tour step"));
    textArea_->setWidget(text);
    textArea_->setWidgetResizable(true);
    textArea_->setFrameShape(QFrame::NoFrame);
    textArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(textArea_, 1);
    auto* buttons = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("← 上一步 Back"));
    previous_->setObjectName(QStringLiteral("tourPrevious"));
    next_ = new QPushButton(QStringLiteral("下一步 Next →"));
    next_->setObjectName(QStringLiteral("tourNext"));
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    layout->addLayout(buttons);
    auto* open = new QPushButton(QStringLiteral("打开导览… Open a tour…"));
    open->setObjectName(QStringLiteral("tourOpen"));
    open->setToolTip(QStringLiteral("导览是 JSON 文件 (a tour is a JSON file; see the README)"));
    layout->addWidget(open);
    connect(previous_, &QPushButton::clicked, this, [this] { GoTo(step_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { GoTo(step_ + 1); });
    connect(open, &QPushButton::clicked, this, &TourPanel::BrowseTour);
}

void TourPanel::SetRoundCounts(std::function<int(std::uint64_t)> roundsOf) {
    roundsOf_ = std::move(roundsOf);
}

// Expects at least one step, which ParseTour guarantees. With none, GoTo would return at once and
// leave the labels of the previous tour standing.
void TourPanel::SetTour(Tour tour) {
    tour_ = std::move(tour);
    tourTitle_->setText(tour_.title);
    GoTo(0);
}

void TourPanel::GoTo(int step) {
    if (step < 0 || step >= static_cast<int>(tour_.steps.size())) {
        return;
    }
    step_ = step;
    const TourStep& s = tour_.steps[static_cast<std::size_t>(step)];
    counter_->setText(
        QStringLiteral("第 %1 / %2 步 (step %1 of %2)").arg(step + 1).arg(tour_.steps.size()));
    stepTitle_->setText(s.title);
    // Set after the step, so that its round counts are those of the key in use.
    const bool shown = show_(s);
    const auto said = [this](const QString& text) {
        return roundsOf_ ? WithRoundCounts(text, roundsOf_) : text;
    };
    explanation_->setText(said(s.explanation));
    question_->setText(QStringLiteral("问题 Question: ") + said(s.question));
    error_->setText(shown
                        ? QString()
                        : QStringLiteral("这一步的视图 \"%1\" 不存在 (the lab has no view \"%1\")")
                              .arg(s.view));
    textArea_->verticalScrollBar()->setValue(0);  // each step is read from its beginning
    previous_->setEnabled(step > 0);
    next_->setEnabled(step + 1 < static_cast<int>(tour_.steps.size()));
}

bool TourPanel::OpenTour(const std::filesystem::path& file) {
    QString error;
    std::optional<Tour> tour = ReadTourFile(file, error, hasView_);
    if (!tour) {
        error_->setText(error);
        return false;
    }
    SetTour(std::move(*tour));
    return true;
}

void TourPanel::BrowseTour() {
    if (std::optional<std::filesystem::path> file =
            ChooseFileToRead(this, QStringLiteral("打开导览 Open a tour"), std::filesystem::path(),
                             QStringLiteral("JSON (*.json)"))) {
        OpenTour(*file);
    }
}

}  // namespace jiami
