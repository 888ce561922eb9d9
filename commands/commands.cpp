// SPDX-License-Identifier: MIT
#include "commands/commands.h"

#include <exception>
#include <string>
#include <string_view>
#include <system_error>

#include "commands/block_rules.h"
#include "commands/block_stream.h"
#include "commands/errors.h"
#include "commands/files.h"

namespace jiami {

namespace {

// The texts the commands write, in GBK.
constexpr std::string_view SampleFileContent = "xxxxxxxx";
constexpr std::string_view SampleLines[] = {
    "\xd5\xe2\xca\xc7\xd2\xbb\xb8\xf6\xca\xbe\xb7\xb6\xb1\xed\xd1\xdd",  // 这是一个示范表演
    "\xb4\xba\xcf\xfe            Quorin",                                // 春晓, the poet
    "\xb4\xba\xc3\xdf\xb2\xbb\xbe\xf5\xcf\xfe\xa3\xbb",                  // 春眠不觉晓；
    "\xb4\xa6\xb4\xa6\xce\xc5\xcc\xe4\xc4\xf1\xa1\xa3",                  // 处处闻啼鸟。
    "\xd2\xb9\xc0\xb4\xb7\xe7\xd3\xea\xc9\xf9\xa3\xbb",                  // 夜来风雨声；
    "\xbb\xa8\xc2\xe4\xd6\xaa\xb6\xe0\xc9\xd9\xa1\xa3",                  // 花落知多少。
    "   2003.3.1.",
};
constexpr std::string_view EncryptingLine = "\xbc\xd3\xc3\xdc\xb9\xfd\xb3\xcc";  // 加密过程
constexpr std::string_view DecryptingLine = "\xbd\xe2\xc3\xdc\xb9\xfd\xb3\xcc";  // 解密过程
constexpr std::string_view EndLine = "\xbd\xe1\xca\xf8";                         // 结束

std::string LengthLine(std::uint64_t length) {
    return "i=" + std::to_string(length);
}

// Rewrites the file with `count` spaces after its bytes, replacing it atomically.
void AppendSpaces(const std::filesystem::path& path, std::size_t count) {
    InputFile in(path);
    AtomicFile out(path);
    std::uint8_t buffer[64 * 1024];
    while (std::size_t got = in.Read(buffer, sizeof buffer)) {
        out.Write(buffer, got);
    }
    out.Write(std::string(count, ' '));
    out.Commit();
}

// Every core may work on a large file; the result does not depend on it.
StreamOptions CommandStreamOptions() {
    StreamOptions options;
    options.threads = 0;
    return options;
}

bool FileExists(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// The padded plaintext is shown again once written: a text that would not fit then is refused
// now, while nothing is written, rather than after "xf.txt" is replaced and with a "yf.txt"
// left that belongs to another text.
void RejectWhatWillNotFit(const TextBuffer& textBuffer, const std::filesystem::path& plaintext) {
    TextBuffer planned = textBuffer;
    for (std::string_view line : SampleLines) {
        planned.Add(line);
    }
    std::string file = planned.Text();
    file.append(PaddingSpaces(file.size()), ' ');
    if (!TextBuffer::Fits(file)) {
        throw Error("Text exceeds memo capacity", plaintext);
    }
}

}  // namespace

std::span<const std::string_view> DemonstrationLines() {
    return SampleLines;
}

AppendedDemonstration AppendedDemonstrationText() {
    // Through the text buffer, so that the lines join as Encrypt joins them.
    const auto append = [](std::string_view before) {
        TextBuffer buffer;
        buffer.SetText(std::string(before));
        for (std::string_view line : SampleLines) {
            buffer.Add(line);
        }
        return buffer.Text().substr(before.size());
    };
    return {append("x"), append("")};
}

void StartupPreparation(TextBuffer& textBuffer, const std::filesystem::path& drive,
                        const CipherKey& key, std::shared_ptr<const KeyTables>& keyTables) {
    const std::filesystem::path sample = drive / PlaintextFileName;
    std::exception_ptr failure;
    try {
        // The sample is rewritten at every start and nothing reads it before the next save,
        // so it skips the flush to disk, which would hold up the window's start.
        WriteWholeFile(sample, SampleFileContent, AtomicFile::Flush::No);
        textBuffer.LoadFromFile(sample);
    } catch (const Error&) {
        // An older "yf.txt" must still decrypt, so the tables are built all the same.
        failure = std::current_exception();
    }
    keyTables = BuildKeyTables(key);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::uint64_t CountTextLength(const std::filesystem::path& path) {
    InputFile in(path);
    std::uint8_t buffer[64 * 1024];
    std::uint64_t length = 0;
    while (std::size_t got = in.Read(buffer, sizeof buffer)) {
        length += got;
    }
    return length;
}

void EncryptCommand(TextBuffer& textBuffer, const std::filesystem::path& drive,
                    const KeyTables& key) {
    const std::filesystem::path plaintext = drive / PlaintextFileName;
    RejectWhatWillNotFit(textBuffer, plaintext);

    // The text with the sample lines becomes the plaintext.
    if (FileExists(plaintext)) {
        textBuffer.SaveToFile(plaintext);
    }
    for (std::string_view line : SampleLines) {
        textBuffer.Add(line);
    }
    textBuffer.SaveToFile(plaintext);

    // 1 to 8 spaces make it whole blocks; every byte counts, so the padded file always is.
    textBuffer.Clear();
    const std::uint64_t textLength = CountTextLength(plaintext);
    textBuffer.Add(LengthLine(textLength));
    AppendSpaces(plaintext, PaddingSpaces(textLength));

    // Show the padded plaintext, then encrypt it.
    textBuffer.Clear();
    textBuffer.LoadFromFile(plaintext);
    textBuffer.Add(LengthLine(CountTextLength(plaintext)));
    textBuffer.Add(EncryptingLine);
    BlockStream(
        plaintext, drive / CiphertextFileName, key, Direction::Encrypt,
        [&] { textBuffer.Add(EndLine); }, CommandStreamOptions());
}

void DecryptCommand(TextBuffer& textBuffer, const std::filesystem::path& drive,
                    const KeyTables& key) {
    textBuffer.Add(DecryptingLine);
    BlockStream(
        drive / CiphertextFileName, drive / DecryptedFileName, key, Direction::Decrypt,
        [&] { textBuffer.Add(EndLine); }, CommandStreamOptions());
}

}  // namespace jiami
