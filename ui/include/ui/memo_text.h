// SPDX-License-Identifier: MIT
// The text area's text and the text buffer's bytes, either way.
//
// The buffer holds GBK bytes with CR LF between lines. The text area holds Unicode text whose
// line breaks are the text document's own (a '\n' in plain text, U+2029 between paragraphs and
// U+2028 for a line break inside one in its raw text). Bytes that are not valid GBK travel as
// the stand-in characters U+DC80..U+DCFF and come back as the same bytes.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace jiami {

// The buffer's text as the text area shows it: every CR LF, lone CR and lone LF becomes '\n'.
QString MemoTextFromBuffer(std::string_view gbk);

// The text area's text as buffer bytes: every line break becomes CR LF. Raises EncodingError
// naming the character and its line when GBK cannot hold a character.
std::string BufferFromMemoText(const QString& text);

}  // namespace jiami
