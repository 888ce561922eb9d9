// SPDX-License-Identifier: MIT
// Any bytes as a file opened into the text area and saved again: the saved file holds exactly
// the loaded text, the text's line breaks are all CR LF and it stops at the first NUL, and a
// file without CR, LF or NUL comes back byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/text_buffer.h"
#include "fuzz_support.h"

namespace {

// The bytes other than CR and LF, which loading must keep in order.
std::string WithoutLineBreaks(std::string_view bytes) {
    std::string kept;
    for (char c : bytes) {
        if (c != '\r' && c != '\n') {
            kept += c;
        }
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jiami::fuzz;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path folder = ScratchFolder();
    const std::filesystem::path opened = folder / "opened.txt";
    const std::filesystem::path saved = folder / "saved.txt";
    WriteFile(opened, bytes);

    jiami::TextBuffer buffer;
    buffer.LoadFromFile(opened);
    const std::string text = buffer.Text();

    const std::string_view beforeNul = bytes.substr(0, bytes.find('\0'));
    FUZZ_CHECK(text.find('\0') == std::string::npos);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
        } else if (text[i] == '\n') {
            FUZZ_CHECK(i > 0 && text[i - 1] == '\r');
        }
    }
    FUZZ_CHECK(WithoutLineBreaks(text) == WithoutLineBreaks(beforeNul));

    buffer.SaveToFile(saved);
    const std::string savedBytes = ReadFile(saved);
    FUZZ_CHECK(savedBytes == text);
    if (bytes.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos) {
        FUZZ_CHECK(savedBytes == bytes);
    }

    // Opening what was saved changes nothing more: its breaks are CR LF already.
    jiami::TextBuffer again;
    again.LoadFromFile(saved);
    FUZZ_CHECK(again.Text() == text);

    // The save went through a temporary file; none may stay behind.
    FUZZ_CHECK((Names(folder) == std::vector<std::string>{"opened.txt", "saved.txt"}));
    return 0;
}
