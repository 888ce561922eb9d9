// SPDX-License-Identifier: MIT
// The content of the main window's text area: the commands' document and their log at once.
// The text is bytes in GBK whose lines are separated by CR LF; it may or may not end with one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace jiami {

class TextBuffer {
  public:
    // The most bytes the text area holds; a larger file is refused on load.
    static constexpr std::size_t Capacity = 16 * 1024 * 1024;

    TextBuffer();  // the design-time content, the line "Memo1"

    // Appends one line. An empty text, or one ending with CR LF, gets the line then CR LF;
    // any other text gets CR LF then the line.
    void Add(std::string_view line);
    void Clear();

    // Replaces the file with the text byte for byte, nothing added or converted.
    // Raises IoError "Cannot create file "<path>". <system message>" when it cannot be created.
    void SaveToFile(const std::filesystem::path& path) const;

    // Replaces the text with the file's content up to its first NUL byte, every CR, CR LF and
    // lone LF becoming CR LF. Only a regular file (or a link to one) is read, and the open never
    // waits. Raises IoError "Cannot open file "<path>". <system message>" when it cannot be
    // opened ("File access denied" in place of the system message for a FIFO, a device, a
    // socket), Error "Text exceeds memo capacity" when the text would be larger than Capacity,
    // OutOfMemoryError when memory runs out; on any failure the text stays as it was.
    void LoadFromFile(const std::filesystem::path& path);

    // Whether a file of these bytes loads (LoadFromFile) without exceeding Capacity.
    static bool Fits(std::string_view file);

    const std::string& Text() const noexcept { return text_; }
    // What the user typed into the text area, already encoded in GBK.
    void SetText(std::string text) { text_ = std::move(text); }

  private:
    std::string text_;
};

}  // namespace jiami
