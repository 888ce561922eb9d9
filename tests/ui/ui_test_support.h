// SPDX-License-Identifier: MIT
// What the window tests share: stand-ins for the error box and the file dialog, a temporary
// folder per window with its own settings and drive folder, and the window itself.
#pragma once

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QVariant>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"
#include "ui/error_display.h"
#include "ui/file_dialog.h"
#include "ui/form1.h"

namespace jiami::test {

// Records each error instead of showing a modal box.
class RecordingErrorDisplay final : public ErrorDisplay {
  public:
    void ShowError(QWidget*, const QString& message) override { messages << message; }
    QStringList messages;
};

// Answers the Open dialog from a script: a path, or nothing for Cancel.
class ScriptedFileDialog final : public FileDialog {
  public:
    std::optional<std::filesystem::path> Execute(QWidget*) override {
        ++calls;
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<std::filesystem::path> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<std::optional<std::filesystem::path>> answers;
    int calls = 0;
};

// Types `text` into `widget` as a user would: ASCII on keys, each '\n' with Return, anything
// else committed by the input method, as Chinese input arrives.
inline void Type(QWidget* widget, const QString& text) {
    QString composed;
    const auto commit = [&] {
        if (!composed.isEmpty()) {
            QInputMethodEvent event;
            event.setCommitString(composed);
            QCoreApplication::sendEvent(widget, &event);
            composed.clear();
        }
    };
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            composed += c;
            continue;
        }
        commit();
        if (c == u'\n') {
            QTest::keyClick(widget, Qt::Key_Return);
        } else {
            QTest::keyClick(widget, c.toLatin1());
        }
    }
    commit();
}

// A temporary folder for one window. Its "config" folder is XDG_CONFIG_HOME, so the window
// reads only the settings written here; its "drive" folder is the current folder while it
// lives, so the three files go there unless the settings name another folder. The drive
// folder's lock file goes to the test's own runtime folder.
class Workspace {
  public:
    Workspace() {
        config_ = Root() / "config";
        drive_ = Root() / "drive";
        std::filesystem::create_directories(config_);
        std::filesystem::create_directories(drive_);
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        hadConfig_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.string()));
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(TestRuntimeFolder().string()));
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(drive_);
    }
    ~Workspace() {
        std::filesystem::current_path(oldCwd_);
        if (hadConfig_) {
            qputenv("XDG_CONFIG_HOME", oldConfig_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    std::filesystem::path Root() const { return dir_.path().toStdString(); }
    const std::filesystem::path& Drive() const { return drive_; }
    std::filesystem::path SettingsFile() const { return config_ / "jiami" / "jiami.conf"; }

    // Writes the settings as Qt itself writes them.
    void WriteSettings(const std::vector<std::pair<QString, QVariant>>& values) const {
        QSettings settings(QString::fromStdString(SettingsFile().string()), QSettings::IniFormat);
        for (const auto& [key, value] : values) {
            settings.setValue(key, value);
        }
        settings.sync();
    }

    std::string Read(const char* name) const { return ReadFile(drive_ / name); }
    bool Exists(const char* name) const { return std::filesystem::exists(drive_ / name); }

  private:
    QTemporaryDir dir_;
    std::filesystem::path config_;
    std::filesystem::path drive_;
    std::filesystem::path oldCwd_;
    QByteArray oldConfig_;
    bool hadConfig_ = false;
};

// The window with its stand-ins, shown and ready for input.
struct Window {
    RecordingErrorDisplay errors;
    ScriptedFileDialog dialog;
    std::unique_ptr<TForm1> form;

    Window() : form(std::make_unique<TForm1>(errors, dialog)) {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) {
            qFatal("the window was never exposed");
        }
    }
    // The component of that object name; a missing one ends the test run.
    template <typename Widget>
    Widget* Find(const char* name) const {
        auto* widget = form->findChild<Widget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        if (widget == nullptr) {
            qFatal("the window has no component %s", name);
        }
        return widget;
    }
    QPlainTextEdit* Memo() const { return Find<QPlainTextEdit>("Memo1"); }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }

    QString Shown() const { return Memo()->toPlainText(); }
    void Click(const char* button) { QTest::mouseClick(Button(button), Qt::LeftButton); }
    void TypeAtEnd(const QString& text) {
        Memo()->setFocus();
        Memo()->moveCursor(QTextCursor::End);
        Type(Memo(), text);
    }
};

// A workspace made before the window and removed after it, for tests that need no files of
// their own.
struct WorkspaceHolder {
    Workspace workspace;
};
struct WindowInWorkspace : WorkspaceHolder, Window {};

}  // namespace jiami::test
