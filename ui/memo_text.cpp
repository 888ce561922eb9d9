#include "ui/memo_text.h"

#include <QChar>

#include "commands/gbk.h"

namespace jiami {

QString MemoTextFromBuffer(std::string_view gbk) {
    const std::u16string text = GbkToUtf16(gbk);
    QString shown;
    shown.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            // A text document would take the CR of a CR LF as a break of its own.
            shown += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
        } else {
            shown += QChar(c);
        }
    }
    return shown;
}

std::string BufferFromMemoText(const QString& text) {
    std::u16string lines;
    lines.reserve(static_cast<std::size_t>(text.size()) +
                  static_cast<std::size_t>(text.size()) / 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == QChar::ParagraphSeparator || u == QChar::LineSeparator) {
            lines += u"\r\n";
        } else {
            lines += u;
        }
    }
    return Utf16ToGbk(lines);
}

}  // namespace jiami
