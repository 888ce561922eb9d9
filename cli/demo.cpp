// SPDX-License-Identifier: MIT
#include "cli/demo.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/locale_text.h"
#include "commands/commands.h"
#include "commands/drive_lock.h"
#include "commands/errors.h"
#include "commands/text_buffer.h"
#include "commands/visible_text.h"

namespace jiami {

std::string TerminalText(std::string_view gbk) {
    std::string text = GbkToTerminal(gbk);
    std::string lines;
    lines.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;  // the "\n" that follows stands for the pair
        }
        lines += text[i];
    }
    if (!lines.empty() && lines.back() != '\n') {
        lines += '\n';
    }
    return lines;
}

namespace {

// Says on standard error, before waiting, what the demo waits for.
void SayWaiting(const std::filesystem::path& drive, const std::filesystem::path& lockFile) {
    const std::string folder = drive.empty() ? std::string(".") : drive.string();
    const std::string line = "jiami-cli: " + QuotedName(folder) +
                             ": waiting for another program to end its command in this drive "
                             "folder (it holds the lock " +
                             QuotedName(lockFile.string()) + "; Ctrl+C gives up)\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void RunDemo(const std::filesystem::path& drive, const CipherKey& key, Writer& out) {
    // A folder that is not there is said so of the folder, not of the first file in it.
    struct stat folder {};
    if (::stat(drive.empty() ? "." : drive.c_str(), &folder) != 0) {
        throw IoError(errno, drive);
    }
    if (!S_ISDIR(folder.st_mode)) {
        throw IoError(ENOTDIR, drive);
    }
    // The whole session is one command: another program's commands come before or after it.
    const DriveLock lock(drive, SayWaiting);
    TextBuffer textBuffer;
    std::shared_ptr<const KeyTables> keyTables;
    StartupPreparation(textBuffer, drive, key, keyTables);
    EncryptCommand(textBuffer, drive, *keyTables);
    DecryptCommand(textBuffer, drive, *keyTables);
    out.Write(TerminalText(textBuffer.Text()));

    // Both files are as small as the text area holds; anything larger is itself a mismatch.
    const auto limit = TextBuffer::Capacity;
    const auto plaintext = ReadWholeFile(drive / PlaintextFileName, limit);
    const auto decrypted = ReadWholeFile(drive / DecryptedFileName, limit);
    if (!plaintext || !decrypted || *plaintext != *decrypted) {
        throw DataError(std::string(DecryptedFileName) + " differs from " + PlaintextFileName,
                        drive / DecryptedFileName);
    }
}

}  // namespace jiami
