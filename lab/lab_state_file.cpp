// SPDX-License-Identifier: MIT
#include "lab/lab_state_file.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>
#include <exception>
#include <optional>
#include <string>

#include "commands/errors.h"
#include "commands/files.h"
#include "desktop/error_box.h"
#include "desktop/paths.h"

namespace jiami {

namespace {

// QSettings reads and writes by name, opening whatever stands there (a FIFO would hold it), so
// it only ever sees a copy in a private folder of its own; the real file is read and replaced
// by the commands' checked routines.
class PrivateCopy {
  public:
    bool Ready() const { return folder_.isValid(); }
    QString Name() const { return folder_.filePath(QStringLiteral("state.conf")); }

  private:
    QTemporaryDir folder_;  // mode 0700
};

}  // namespace

std::filesystem::path LabStatePath() {
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    const std::filesystem::path folder = state.startsWith('/')
                                             ? std::filesystem::path(state.toStdString())
                                             : ToPath(QDir::homePath()) / ".local" / "state";
    return folder / "jiami" / "jiami-lab.conf";
}

QVariantMap ReadLabState(const std::filesystem::path& file, QString& warning) {
    warning.clear();
    std::optional<std::string> bytes;
    try {
        bytes = ReadWholeFile(file, MaxLabStateBytes, InputFile::Accept::RegularFile);
    } catch (const IoError& e) {
        if (e.Errno() != ENOENT) {  // none yet: the first start
            warning = FileErrorText(file, e);
        }
        return {};
    } catch (const std::exception& e) {
        warning = FileErrorText(file, e);
        return {};
    }
    if (!bytes) {
        warning = QStringLiteral("%1: larger than %2 KiB, not a state file")
                      .arg(FromPath(file))
                      .arg(MaxLabStateBytes >> 10);
        return {};
    }
    PrivateCopy copy;
    QFile out(copy.Name());
    if (!copy.Ready() || !out.open(QIODevice::WriteOnly) ||
        out.write(bytes->data(), static_cast<qint64>(bytes->size())) !=
            static_cast<qint64>(bytes->size())) {
        warning =
            QStringLiteral("%1: cannot be read (no room for a private copy)").arg(FromPath(file));
        return {};
    }
    out.close();
    const QSettings settings(copy.Name(), QSettings::IniFormat);
    QVariantMap values;
    for (const QString& key : settings.allKeys()) {
        values.insert(key, settings.value(key));
    }
    return values;
}

bool WriteLabState(const std::filesystem::path& file, const QVariantMap& values, QString& warning) {
    warning.clear();
    PrivateCopy copy;
    std::optional<std::string> bytes;
    if (copy.Ready()) {
        {
            QSettings settings(copy.Name(), QSettings::IniFormat);
            for (auto value = values.begin(); value != values.end(); ++value) {
                settings.setValue(value.key(), value.value());
            }
            settings.sync();
        }
        try {
            bytes = ReadWholeFile(ToPath(copy.Name()), MaxLabStateBytes,
                                  InputFile::Accept::RegularFile);
        } catch (const std::exception&) {
        }
    }
    if (!bytes) {
        warning = QStringLiteral("%1: not saved (no room for a private copy)").arg(FromPath(file));
        return false;
    }
    try {
        std::error_code ignored;  // a folder that cannot be made fails the write, which says why
        std::filesystem::create_directories(file.parent_path(), ignored);
        // A symbolic link at the name is replaced, never written through.
        WriteWholeFile(file, *bytes);
    } catch (const std::exception& e) {
        warning = FileErrorText(file, e);
        return false;
    }
    return true;
}

}  // namespace jiami
