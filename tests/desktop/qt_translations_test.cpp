// SPDX-License-Identifier: MIT
// Qt's own dialogs speak the user's language: with German or Chinese asked for, a message box's
// and a file dialog's buttons read in that language, not in Qt's English; a locale Qt has no
// translation for keeps the English. Skipped, saying so, where Qt's translations are not
// installed (Debian's qt6-translations-l10n).
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include "desktop/qt_translations.h"

using namespace jiami;

class QtTranslationsTest : public QObject {
    Q_OBJECT

  private slots:
    void dialogsSpeakTheUsersLanguage_data();
    void dialogsSpeakTheUsersLanguage();
    void anUntranslatedLanguageKeepsEnglish();
};

void QtTranslationsTest::dialogsSpeakTheUsersLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("German") << "de_DE"
                            << "Abbrechen";
    QTest::newRow("Chinese") << "zh_CN"
                             << "取消";
}

void QtTranslationsTest::dialogsSpeakTheUsersLanguage() {
    QFETCH(QString, locale);
    QFETCH(QString, cancel);
    // Qt's files are named by language, Chinese by language and country.
    const QString language = locale.startsWith(u"zh") ? locale : locale.section(u'_', 0, 0);
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                         QStringLiteral("/qtbase_%1.qm").arg(language);
    if (!QFile::exists(file)) {
        QSKIP(qPrintable(file + QStringLiteral(" is not installed (qt6-translations-l10n)")));
    }
    QTranslator* translator = LoadQtTranslations(*QCoreApplication::instance(), QLocale(locale));
    QVERIFY(translator != nullptr);

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    const QString boxCancel = box.button(QMessageBox::Cancel)->text().remove(u'&');

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons != nullptr);
    const QString dialogCancel = buttons->button(QDialogButtonBox::Cancel)->text().remove(u'&');

    QCoreApplication::removeTranslator(translator);
    delete translator;
    QCOMPARE(boxCancel, cancel);
    QCOMPARE(dialogCancel, cancel);
}

void QtTranslationsTest::anUntranslatedLanguageKeepsEnglish() {
    // Qt has no Esperanto; nothing is installed, and the buttons stay in English.
    QCOMPARE(LoadQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::Esperanto)),
             nullptr);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancel"));
}

QTEST_MAIN(QtTranslationsTest)
#include "qt_translations_test.moc"
