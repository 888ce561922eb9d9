// SPDX-License-Identifier: MIT
#include "lab/lab_text.h"

namespace jiami {

QString Hex2(int value) {
    return QStringLiteral("%1").arg(value, 2, 16, QChar(u'0'));
}

QString SboxEntryText(const QString& table, int in, int out) {
    return QStringLiteral("%1[%2] = %3").arg(table, Hex2(in), Hex2(out));
}

}  // namespace jiami
