// SPDX-License-Identifier: MIT
// GBK at the boundary: any bytes decode and encode back to themselves (through UTF-16 and
// through UTF-8), and any UTF-16 or UTF-8 text either encodes or is refused with
// EncodingError, never anything else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/errors.h"
#include "commands/gbk.h"
#include "fuzz_support.h"

namespace {

// Text the keyboard might give: encodes, or is refused with a message that says why.
template <typename Text>
void EncodesOrIsRefused(const Text& text) {
    try {
        std::string gbk;
        if constexpr (std::is_same_v<Text, std::u16string>) {
            gbk = jiami::Utf16ToGbk(text);
        } else {
            gbk = jiami::Utf8ToGbk(text);
        }
        // What was encoded is GBK and makes the round trip like any other bytes.
        FUZZ_CHECK(jiami::Utf16ToGbk(jiami::GbkToUtf16(gbk)) == gbk);
    } catch (const jiami::EncodingError& e) {
        FUZZ_CHECK(std::string_view(e.what()).find("cannot be encoded in GBK") !=
                   std::string_view::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    FUZZ_CHECK(jiami::Utf16ToGbk(jiami::GbkToUtf16(bytes)) == bytes);
    FUZZ_CHECK(jiami::Utf8ToGbk(jiami::GbkToUtf8(bytes)) == bytes);

    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    EncodesOrIsRefused(units);
    EncodesOrIsRefused(bytes);
    return 0;
}
