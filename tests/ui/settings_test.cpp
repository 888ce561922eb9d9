// SPDX-License-Identifier: MIT
// Settings written by Qt's own QSettings read back the same through jiami's INI reader, at the
// path where QSettings keeps them.
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "commands/settings.h"

class SettingsTest : public QObject {
    Q_OBJECT

  private slots:
    void readsWhatQSettingsWrites_data();
    void readsWhatQSettingsWrites();
    void readsBytesAsQSettingsWritesThem();
    void sameFileAsQSettings();
};

void SettingsTest::readsWhatQSettingsWrites_data() {
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QVariant>("seed");
    QTest::addColumn<QVariant>("schedule");
    QTest::addColumn<quint32>("expectedSeed");
    QTest::addColumn<QString>("expectedSchedule");
    QTest::newRow("spaces and Chinese in the path")
        << QStringLiteral("/tmp/my files/加密 文件夹") << QVariant(qulonglong(4294967295u))
        << QVariant(QStringLiteral("0123456")) << quint32(4294967295u) << QStringLiteral("0123456");
    QTest::newRow("quotes, commas, semicolons, equals signs")
        << QStringLiteral("/tmp/a,b;c=d \"e\" #f") << QVariant(0) << QVariant(3141592) << quint32(0)
        << QStringLiteral("3141592");
    QTest::newRow("leading and trailing spaces, a backslash")
        << QStringLiteral("  /tmp/x\\y  ") << QVariant(QStringLiteral("42"))
        << QVariant(QStringLiteral("9999999")) << quint32(42) << QStringLiteral("9999999");
}

void SettingsTest::readsWhatQSettingsWrites() {
    QFETCH(QString, drive);
    QFETCH(QVariant, seed);
    QFETCH(QVariant, schedule);
    QFETCH(quint32, expectedSeed);
    QFETCH(QString, expectedSchedule);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("jiami.conf"));
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("files/drive", drive);
        settings.setValue("cipher/seed", seed);
        settings.setValue("cipher/roundSchedule", schedule);
    }

    const jiami::Settings read = jiami::ReadSettings(file.toStdString());

    QCOMPARE(QString::fromStdString(read.drive.string()), drive);
    QCOMPARE(read.key.seed, expectedSeed);
    QString readSchedule;
    for (int digit : read.key.RoundSchedule) {
        readSchedule += QString::number(digit);
    }
    QCOMPARE(readSchedule, expectedSchedule);
}

// A drive folder whose name is not UTF-8 can only be given as bytes, which QSettings writes
// as @ByteArray(...) with escapes, in a file that stays UTF-8.
void SettingsTest::readsBytesAsQSettingsWritesThem() {
    const QByteArray name("/tmp/\xce\xc4\xbc\xfe \"q\" \\ \x01 @");  // 文件 in GBK
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("jiami.conf"));
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("files/drive", name);
    }
    const jiami::Settings read = jiami::ReadSettings(file.toStdString());
    QCOMPARE(QByteArray::fromStdString(read.drive.string()), name);
}

void SettingsTest::sameFileAsQSettings() {
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    // On Unix the native format is this same INI format, kept in a ".conf" file.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "jiami", "jiami");
    QCOMPARE(QString::fromStdString(jiami::DefaultSettingsPath().string()), settings.fileName());
}

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
