// SPDX-License-Identifier: MIT
// jiami-lab's window: the block panel and the key panel on the left, the views of the cipher at
// work in tabs, the actions (open a file, export the view, copy the trace) in its menu. The
// panels set the session's block, index, direction and key; each view draws itself from the
// session.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <vector>

#include "lab/lab_key.h"
#include "lab/lab_session.h"
#include "lab/lab_state_file.h"  // LabStatePath

class QAction;
class QBoxLayout;
class QMenu;
class QTabWidget;

namespace jiami {

class BlockPanel;
class LabView;
struct TourStep;

class LabWindow : public QMainWindow {
    Q_OBJECT

  public:
    // `drive` is the folder whose xf.txt and yf.txt the block source offers first.
    LabWindow(LabKey key, std::filesystem::path drive, QWidget* parent = nullptr);
    ~LabWindow() override;

    // What the views show, for tests and tools.
    const LabSession& Session() const noexcept { return *session_; }

    // Errors go to a message box unless `display` takes them (tests record them). The settings'
    // error, when there is one, is shown just after the window is first shown.
    void SetErrorDisplay(std::function<void(const QString&)> display);

    // Shows the bytes of `file` and their encryption in the patterns view; false, with an error
    // box, when the file cannot be read, is not a regular file or is larger than 16 MiB.
    bool ShowPatternsOf(const std::filesystem::path& file);

    // Saves CurrentViewPicture as a PNG file, replacing it atomically; false, with an error box,
    // when it cannot (a FIFO or a device at `file` is refused, never opened).
    bool ExportCurrentView(const QString& file);

    // The current view as a picture, with a caption below saying what it shows (the block, its
    // index, the direction, the round count and which key, never the key itself).
    QImage CurrentViewPicture() const;

    // The guided tour in a panel under the key (lab_window_tour.cpp): shown or hidden, and one step
    // of it set on the block panel and the views; false when the step names no view. A view is
    // named by its id, the English word of its tab in lower case ("network" for 网络 Network).
    void ToggleTour();
    bool ShowTourStep(const TourStep& step);
    int ViewNamed(const QString& id) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private slots:
    void BuildView(int view);
    void ExportView();
    void CopyTrace();
    void ShowShortcuts();
    void ShowAbout();
    void ShowError(const QString& message);
    // `message` as it stands, its control characters already escaped.
    void ShowVisibleError(const QString& message);

  private:
    // A tab whose view is made when it is first shown, so that start-up builds only the first.
    struct ViewTab {
        QString id;
        const QMetaObject* kind;
        std::function<LabView*()> create;  // emptied once the view is made
    };
    template <typename View>
    void AddView(const QString& id, const QString& title) {
        AddView(id, title, &View::staticMetaObject, [this] { return new View(*session_); });
    }
    void AddView(const QString& id, const QString& title, const QMetaObject* kind,
                 std::function<LabView*()> create);
    template <typename View>
    View* BuiltView();

    void RestoreState();
    void SaveState() const;
    void CreateMenus();
    QAction* AddAction(QMenu* menu, const QString& text, const QKeySequence& shortcut,
                       const QString& name = {});
    void CreateTourButton();

    LabSession* session_;
    std::function<void(const QString&)> errorDisplay_;
    BlockPanel* blockPanel_ = nullptr;
    QBoxLayout* leftColumn_ = nullptr;  // the block, the key, the tour's button, then a stretch
    QTabWidget* views_ = nullptr;
    std::vector<ViewTab> viewTabs_;
    std::vector<QAction*> fieldShortcuts_;  // shortcuts a text field would take for itself
    QWidget* tour_ = nullptr;               // the tour's panel, made when first shown
};

}  // namespace jiami
