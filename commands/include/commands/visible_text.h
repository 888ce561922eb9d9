// SPDX-License-Identifier: MIT
// File names as messages show them on a terminal and in message boxes. A name may hold any
// byte but '/' and NUL; its control characters (an escape sequence can retitle or repaint a
// terminal, a line break can forge a second message) are shown as visible escapes instead.
#pragma once

#include <string>
#include <string_view>

namespace jiami {

// `name` as it stands when it holds no control character (C0, DEL, or C1 written in UTF-8);
// otherwise quoted for a shell as ls quotes it, each run of control characters written in
// $'...' with C escapes: "a\x1b]0;x" shows as 'a'$'\033'']0;x'.
std::string QuotedName(std::string_view name);

// `message` ready to be shown: each occurrence of `name` (the file the message is about, when
// there is one) quoted as QuotedName does, and any control character still left (from a name
// the caller did not give) written as its C escape in place ("\033").
std::string VisibleMessage(std::string_view message, std::string_view name = {});

}  // namespace jiami
