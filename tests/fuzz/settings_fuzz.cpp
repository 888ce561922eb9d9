// Any text as the settings file: a Settings whose key is a valid one, or SettingsError naming
// the file; never another exception, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/errors.h"
#include "commands/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = "/home/user/.config/jiami/jiami.conf";
    try {
        const jiami::Settings settings = jiami::ParseSettings(text, file);
        for (int rounds : settings.key.RoundSchedule) {
            FUZZ_CHECK(rounds >= 0 && rounds <= 9);
        }
        FUZZ_CHECK(settings.drive.string().find('\0') == std::string::npos);
    } catch (const jiami::SettingsError& e) {
        FUZZ_CHECK(std::string_view(e.what()).starts_with(file.string() + ": "));
        FUZZ_CHECK(e.Path() == file);
    }
    return 0;
}
