// SPDX-License-Identifier: MIT
// `jiami-cli demo`: the desktop session without its window.
#pragma once

#include <filesystem>

#include "cipher/cipher.h"
#include "commands/files.h"

namespace jiami {

// Runs in `drive` what starting the desktop program, one Encrypt and one Decrypt do, writes the
// text area's final content to `out` in the locale's character set with a line break after each
// line, and raises
// DataError unless "zf.txt" then equals "xf.txt" byte for byte.
void RunDemo(const std::filesystem::path& drive, const CipherKey& key, Writer& out);

// The text area's GBK text as terminal text: in the locale's character set (GbkToTerminal),
// each CR LF a "\n", ending with one.
std::string TerminalText(std::string_view gbk);

}  // namespace jiami
