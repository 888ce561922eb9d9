// SPDX-License-Identifier: MIT
// Text between jiami's GBK and the user's terminal, which speaks the character set of the
// locale (LC_CTYPE, taken from the environment by main): UTF-8 for a UTF-8 locale and for the
// C locale, the bytes themselves for a GBK locale, else what iconv makes of them.
#pragma once

#include <string>
#include <string_view>

#include "commands/files.h"

namespace jiami {

// A text typed on the command line (a --text, a known plaintext) as GBK bytes. Raises
// EncodingError naming the character when GBK cannot hold it, or when the text is not valid
// in the locale's character set.
std::string CommandLineToGbk(std::string_view text);

// GBK text as the terminal shows it; a character the locale's character set cannot show
// becomes '?', and bytes that are not GBK pass through unchanged.
std::string GbkToTerminal(std::string_view gbk);

// Writes GBK text to `out` as GbkToTerminal shows it.
void WriteTerminalText(Writer& out, std::string_view gbk);

}  // namespace jiami
