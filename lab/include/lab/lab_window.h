// SPDX-License-Identifier: MIT
// jiami-lab's window: the block and the key on the left, the views of the cipher at work in
// tabs, and the actions (export the view, copy the trace). The window sets the session's
// block, index, direction and key; each view draws itself from the session.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "lab/lab_key.h"
#include "lab/lab_session.h"
#include "lab/lab_state_file.h"  // LabStatePath

class QAction;
class QBoxLayout;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListView;
class QTabWidget;

namespace jiami {

class BlockIndexBox;
class BlockListModel;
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
    // named by the English word of its tab, in lower case ("network" for 网络 Network).
    void ToggleTour();
    bool ShowTourStep(const TourStep& step);
    int ViewNamed(const QString& name) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private slots:
    void SourceChanged();
    void BlockInputChanged();
    void ChooseFile(const std::filesystem::path& file);
    void BrowseFile();
    void UseSessionKey();
    void UseSettingsKey();
    void KeyChanged();
    void TraceChanged();
    void BuildView(int view);
    void ExportView();
    void CopyTrace();
    void ShowError(const QString& message);
    // `message` as it stands, its control characters already escaped.
    void ShowVisibleError(const QString& message);

  private:
    // A tab whose view is made when it is first shown, so that start-up builds only the first.
    template <typename View>
    void AddView(const QString& title) {
        AddView(title, &View::staticMetaObject, [this] { return new View(*session_); });
    }
    void AddView(const QString& title, const QMetaObject* kind, std::function<LabView*()> create);
    template <typename View>
    View* BuiltView();

    void RestoreState();
    void SaveState() const;
    QWidget* CreateBlockPanel();
    QWidget* CreateKeyPanel();
    void CreateSessionKeyFields(QFormLayout* form);
    void CreateActions();
    void CreateTourButton();

    LabSession* session_;
    std::function<void(const QString&)> errorDisplay_;
    QString fileError_;  // why the chosen file could not be read, if it could not

    // The block panel.
    QComboBox* source_ = nullptr;
    QLineEdit* blockInput_ = nullptr;
    QLabel* inputError_ = nullptr;
    QWidget* filePanel_ = nullptr;
    QLineEdit* filePath_ = nullptr;
    QListView* blockList_ = nullptr;
    BlockListModel* blocks_ = nullptr;
    BlockIndexBox* index_ = nullptr;
    QLabel* rounds_ = nullptr;
    QComboBox* direction_ = nullptr;
    // The key panel.
    QLabel* keyLabel_ = nullptr;
    QLineEdit* seedEdit_ = nullptr;
    QLineEdit* scheduleEdit_ = nullptr;
    QLabel* keyError_ = nullptr;

    QBoxLayout* leftColumn_ = nullptr;  // the block, the key, the tour's button, then a stretch
    QTabWidget* views_ = nullptr;
    QAction* exportView_ = nullptr;
    QWidget* tour_ = nullptr;                            // the tour's panel, made when first shown
    std::vector<std::function<LabView*()>> createView_;  // emptied once the view is made
    std::vector<const QMetaObject*> viewKind_;           // each tab's view class
};

}  // namespace jiami
