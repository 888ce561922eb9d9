// SPDX-License-Identifier: MIT
// The central error display. Every exception that leaves an event handler ends here and is
// shown to the user; the program then goes on waiting for the next event.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace jiami {

// Where errors are shown. The program uses the modal error box; tests put a recorder in its
// place so that no test waits on a modal window.
class ErrorDisplay {
  public:
    virtual ~ErrorDisplay() = default;
    // `message` is the final text, its full stop already added.
    virtual void ShowError(QWidget* parent, const QString& message) = 0;
};

// The modal error box: error icon, the application's name as caption, one OK button.
class MessageBoxErrorDisplay final : public ErrorDisplay {
  public:
    void ShowError(QWidget* parent, const QString& message) override;
};

// `message` with a full stop added when it does not already end with one.
QString WithFullStop(const QString& message);

// Runs one handler body. Any exception leaving it is shown on `display` and goes no further.
void RunHandler(ErrorDisplay& display, QWidget* parent, const std::function<void()>& body);

}  // namespace jiami
