// SPDX-License-Identifier: MIT
// The work behind start-up and the Encrypt and Decrypt buttons. Every routine takes the drive
// folder, the folder that holds the three fixed files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cipher/cipher.h"
#include "commands/text_buffer.h"

namespace jiami {

inline constexpr const char* PlaintextFileName = "xf.txt";
inline constexpr const char* CiphertextFileName = "yf.txt";
inline constexpr const char* DecryptedFileName = "zf.txt";

// Writes the eight-x sample "xf.txt", loads the text buffer from it and builds the tables of
// `key` into `keyTables`, which the Encrypt and Decrypt commands then take. When the sample
// file cannot be written the tables are still built (an older "yf.txt" must still decrypt),
// and the error is raised afterwards. When `key` itself is refused, `keyTables` is left as it
// was.
void StartupPreparation(TextBuffer& textBuffer, const std::filesystem::path& drive,
                        const CipherKey& key, std::shared_ptr<const KeyTables>& keyTables);

// The number of bytes in the file, every byte counted (a Ctrl-Z byte too).
std::uint64_t CountTextLength(const std::filesystem::path& path);

// The seven lines Encrypt adds to the text: the demonstration text (a heading, a poem and a
// date), in GBK.
std::span<const std::string_view> DemonstrationLines();

// The demonstration lines as Encrypt appends them to a text, in GBK, in its two forms.
struct AppendedDemonstration {
    std::string afterText;       // after a text that does not end in a line break: each line
                                 // then starts with CR LF
    std::string afterLineBreak;  // after an empty text or one that does: each line then ends
                                 // with CR LF
};
AppendedDemonstration AppendedDemonstrationText();

// Saves the text buffer and the sample lines as "xf.txt", pads it with 1 to 8 spaces to whole
// blocks, shows it with its length and encrypts it into "yf.txt", adding the status lines.
void EncryptCommand(TextBuffer& textBuffer, const std::filesystem::path& drive,
                    const KeyTables& key);

// Decrypts "yf.txt" into "zf.txt", adding the status lines.
void DecryptCommand(TextBuffer& textBuffer, const std::filesystem::path& drive,
                    const KeyTables& key);

}  // namespace jiami
