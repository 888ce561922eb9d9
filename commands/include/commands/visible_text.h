// SPDX-License-Identifier: MIT
// File names as messages show them on a terminal and in message boxes. A name may hold any
// byte but '/' and NUL; what in it would not show as itself is shown as visible escapes
// instead: control characters (an escape sequence can retitle or repaint a terminal, a line
// break can forge a second message), the bidirectional controls (U+202E shows "abc\u202egnp.exe"
// as "abcexe.png"), zero-width characters, and bytes that are not valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace jiami {

// `name` as it stands when it holds no control character (C0, DEL, or C1 written in UTF-8), no
// bidirectional control or zero-width character, and only valid UTF-8; otherwise quoted for a
// shell as ls quotes it, each run of those written in $'...' with C escapes, byte by byte:
// "a\x1b]0;x" shows as 'a'$'\033'']0;x', U+202E as $'\342\200\256'.
std::string QuotedName(std::string_view name);

// `message` ready to be shown: each occurrence of `name` (the file the message is about, when
// there is one) quoted as QuotedName does, and anything else QuotedName would escape (from a
// name the caller did not give) written as its C escapes in place ("\033", "\342\200\256").
std::string VisibleMessage(std::string_view message, std::string_view name = {});

}  // namespace jiami
