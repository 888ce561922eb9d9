// SPDX-License-Identifier: MIT
// Qt's own texts (the buttons and labels of message boxes and file dialogs) in the user's
// language, from the translations Qt installs (Debian's qt6-translations-l10n). The programs'
// own texts are theirs and stay as they are.
#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

namespace jiami {

// Installs Qt's translation for `locale` in `app`, which owns it; nothing, and Qt's English, for
// a locale Qt has no translation for or when the translations are not installed.
QTranslator* LoadQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale());

}  // namespace jiami
