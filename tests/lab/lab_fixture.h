// SPDX-License-Identifier: MIT
// What the lab's window tests share: a key from text, and the lab's window in a folder of its own.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "cipher/cipher.h"
#include "lab/block_index_box.h"
#include "lab/lab_key.h"
#include "lab/lab_window.h"
#include "support/test_files.h"

namespace jiami::test {

// A key from its seed and its seven schedule digits as text.
inline CipherKey Key(std::uint32_t seed, const char* schedule) {
    CipherKey key;
    key.seed = seed;
    for (std::size_t i = 0; i < ScheduleLength; ++i) {
        key.RoundSchedule[i] = schedule[i] - '0';
    }
    return key;
}

inline QString ScheduleText(const CipherKey& key) {
    QString text;
    for (int digit : key.RoundSchedule) {
        text += QChar(u'0' + digit);
    }
    return text;
}

// A folder with its own settings (XDG_CONFIG_HOME) naming its own drive folder and its own state
// (XDG_STATE_HOME), and the lab's window over them.
class Lab {
  public:
    // `extra` ends the settings file.
    explicit Lab(const CipherKey& key, const std::string& extra = {}) {
        std::filesystem::create_directories(folder_ / "config" / "jiami");
        std::filesystem::create_directories(folder_ / "drive");
        settings_ = "[files]\ndrive=" + (folder_ / "drive").string() +
                    "\n[cipher]\nseed=" + std::to_string(key.seed) +
                    "\nroundSchedule=" + ScheduleText(key).toStdString() + "\n" + extra;
        test::WriteFile(SettingsFile(), settings_);
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        oldState_ = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((folder_ / "config").string()));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString((folder_ / "state").string()));
    }
    ~Lab() {
        window_.reset();
        qputenv("XDG_CONFIG_HOME", oldConfig_);
        qputenv("XDG_STATE_HOME", oldState_);
    }

    LabWindow& Open() {
        std::filesystem::path drive;
        window_ = std::make_unique<LabWindow>(LabKey::FromDefaultSettings(drive), drive);
        window_->SetErrorDisplay([this](const QString& message) { errors << message; });
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) {
            throw std::runtime_error("the lab's window was not exposed");
        }
        return *window_;
    }
    void Close() { window_.reset(); }
    // Closes the window as its user would, so that it saves its state, then destroys it.
    void CloseWindow() {
        window_->close();
        window_.reset();
    }
    std::filesystem::path StateFile() const {
        return folder_ / "state" / "jiami" / "jiami-lab.conf";
    }

    template <typename T>
    T* Find(const QString& name) const {
        T* child = window_->findChild<T*>(name);
        if (child == nullptr) {
            throw std::runtime_error("no child " + name.toStdString());
        }
        return child;
    }

    void SetHex(const QString& hex, int index, TraceDirection direction) const {
        Find<QComboBox>(QStringLiteral("source"))->setCurrentIndex(0);
        Find<QLineEdit>(QStringLiteral("blockInput"))->setText(hex);
        Find<BlockIndexBox>(QStringLiteral("blockIndex"))
            ->SetValue(static_cast<std::uint64_t>(index));
        Find<QComboBox>(QStringLiteral("direction"))
            ->setCurrentIndex(direction == TraceDirection::Encrypt ? 0 : 1);
    }

    void ShowView(const QString& name) const {
        const int view = window_->ViewNamed(name);
        if (view < 0) {
            throw std::runtime_error("no view " + name.toStdString());
        }
        Find<QTabWidget>(QStringLiteral("views"))->setCurrentIndex(view);
    }

    LabWindow& Window() const { return *window_; }
    // The session key's tables.
    const KeyTables& Key() const { return window_->Session().Key().Tables(); }
    std::filesystem::path Folder() const { return folder_.Path(); }
    std::filesystem::path SettingsFile() const {
        return folder_ / "config" / "jiami" / "jiami.conf";
    }
    std::filesystem::path Drive() const { return folder_ / "drive"; }
    const std::string& SettingsText() const { return settings_; }

    QStringList errors;  // what the window showed in error boxes

  private:
    test::TempFolder folder_;
    std::string settings_;
    QByteArray oldConfig_;
    QByteArray oldState_;
    std::unique_ptr<LabWindow> window_;
};

}  // namespace jiami::test
