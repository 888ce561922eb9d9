// SPDX-License-Identifier: MIT
// The program's only window: a text area showing the text buffer, and the buttons Open,
// Encrypt, Decrypt and Exit.
#pragma once

#include <QString>
#include <QWidget>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "commands/drive_lock.h"
#include "commands/settings.h"
#include "commands/text_buffer.h"

class QMessageBox;
class QPushButton;
class QStatusBar;

namespace jiami {

class ErrorDisplay;
class FileDialog;
class TMemo;

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // Lays out the components and runs FormCreate before the window is first shown. Errors go
    // to `errorDisplay`; Open asks `openDialog`. Both must outlive the window.
    TForm1(ErrorDisplay& errorDisplay, FileDialog& openDialog, QWidget* parent = nullptr);

    // The text area's content as the commands see it.
    const TextBuffer& Lines() const noexcept { return textBuffer_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private slots:
    void FormCreate();
    void openClick();
    void exitClick();
    void jiamiClick();
    void jiemiClick();

  private:
    int Scaled(int pixels) const;
    QPushButton* CreateButton(const char* name, const char* caption, QRect geometry,
                              int fontPixels);
    void CreateMemo();
    void CreateStatusBar();
    void SetTabOrder();

    void ReadSettingsAtStart();
    const std::filesystem::path& ConfiguredDrive() const;
    // Runs `body` holding the drive folder's lock, at once when no other program holds it.
    // Otherwise the window says what it waits for, naming `what` (a caption) and the folder,
    // and waits on a thread of its own while it stays usable: `body` runs (with errors shown)
    // once the lock is free, or not at all when the user gives up (取消), `cancelled` then.
    void WithDriveLock(const std::filesystem::path& drive, const QString& what,
                       std::function<void()> body, std::function<void()> cancelled = {});
    void DriveLockArrived(unsigned wait);
    void CancelWait();
    void SetCommandsEnabled(bool enabled);
    void RunOnBuffer(const std::function<void()>& command);
    void TakeTypedText();
    void ShowBuffer(bool showEnd);

    // The components, in tab order (the status bar takes no focus); each has its name as its
    // object name.
    QPushButton* exit;
    TMemo* Memo1;
    QStatusBar* StatusBar1;
    QPushButton* open;
    QPushButton* jiami;
    QPushButton* jiemi;

    ErrorDisplay* errorDisplay_;
    FileDialog* OpenDialog1;
    TextBuffer textBuffer_;
    std::filesystem::path drive_;
    CipherKey key_;
    std::shared_ptr<const KeyTables> keyTables_;  // built at start-up from key_
    std::exception_ptr settingsError_;            // set when the settings could not be read

    // While a command waits for the drive folder's lock: the message, the command and what
    // giving up does, and the waiting thread's result (read once it has ended).
    QMessageBox* waitBox_ = nullptr;
    bool waiting_ = false;
    unsigned waitNumber_ = 0;  // which wait the waiting thread's news is about
    std::function<void()> pending_;
    std::function<void()> pendingCancelled_;
    std::optional<DriveLock> arrived_;
    std::exception_ptr waitError_;
    std::jthread waiter_;  // last: stopped and joined before the members it writes go
};

}  // namespace jiami
