// SPDX-License-Identifier: MIT
#include "commands/text_buffer.h"

#include <cerrno>
#include <new>
#include <optional>
#include <string>

#include "commands/errors.h"
#include "commands/files.h"

namespace jiami {

namespace {

constexpr std::string_view LineBreak = "\r\n";

bool EndsWithLineBreak(const std::string& text) {
    return text.size() >= 2 && text.compare(text.size() - 2, 2, LineBreak) == 0;
}

// Every CR, CR LF and lone LF becomes CR LF.
std::string ToCrLf(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\r') {
            text += LineBreak;
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            text += LineBreak;
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

TextBuffer::TextBuffer() : text_("Memo1") {}

void TextBuffer::Add(std::string_view line) {
    if (text_.empty() || EndsWithLineBreak(text_)) {
        text_ += line;
        text_ += LineBreak;
    } else {
        text_ += LineBreak;
        text_ += line;
    }
}

void TextBuffer::Clear() {
    text_.clear();
}

void TextBuffer::SaveToFile(const std::filesystem::path& path) const {
    std::optional<AtomicFile> file;
    try {
        file.emplace(path);
    } catch (const IoError& e) {
        throw IoError(e.Errno(), path, "Cannot create file", FileInMessage::Quoted,
                      SystemMessage(e.Errno()));
    }
    file->Write(text_);
    file->Commit();
}

bool TextBuffer::Fits(std::string_view file) {
    if (file.size() > Capacity) {
        return false;
    }
    // The length of ToCrLf(text) without building it: every lone CR or LF grows by one byte.
    const std::string_view text = file.substr(0, file.find('\0'));
    std::size_t length = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool pair = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (pair) {
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            ++length;
        }
    }
    return length <= Capacity;
}

void TextBuffer::LoadFromFile(const std::filesystem::path& path) {
    std::optional<InputFile> file;
    try {
        // Only a regular file is read, opened without waiting: a FIFO would hold the window up
        // until some other program wrote to it, a device might never end.
        file.emplace(path, InputFile::Accept::RegularFile);
    } catch (const IoError& e) {
        // EPERM is how anything but a regular file is refused: no system message fits that.
        const std::string reason =
            e.Errno() == EPERM ? PlatformText(EPERM) : SystemMessage(e.Errno());
        throw IoError(e.Errno(), path, "Cannot open file", FileInMessage::Quoted, reason);
    }
    std::optional<std::string> bytes = ReadWholeFile(*file, Capacity);
    if (!bytes) {
        throw Error("Text exceeds memo capacity", path);
    }
    // The text ends at the first NUL, as the text area's own text does.
    std::string_view content(*bytes);
    content = content.substr(0, content.find('\0'));
    std::string text;
    try {
        text = ToCrLf(content);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError(path);
    }
    // Lone line breaks grow by one byte each: the text must fit too, not just the file.
    if (text.size() > Capacity) {
        throw Error("Text exceeds memo capacity", path);
    }
    text_ = std::move(text);
}

}  // namespace jiami
