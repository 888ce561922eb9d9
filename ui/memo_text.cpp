// SPDX-License-Identifier: MIT
#include "ui/memo_text.h"

#include <QChar>
#include <algorithm>

#include "commands/gbk.h"

namespace jiami {

namespace {

// ASCII means the same in GBK. Taking it as it is keeps the start-up text ("xxxxxxxx") from
// paying for the conversion tables, which are built at the first text that needs them.
bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAscii(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

QString MemoTextFromBuffer(std::string_view gbk) {
    const std::u16string text =
        IsAscii(gbk) ? std::u16string(gbk.begin(), gbk.end()) : GbkToUtf16(gbk);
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
    if (IsAscii(lines)) {
        return std::string(lines.begin(), lines.end());
    }
    return Utf16ToGbk(lines);
}

}  // namespace jiami
