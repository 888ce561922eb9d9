// SPDX-License-Identifier: MIT
#include "ui/command_line.h"

#include <string_view>

#include "desktop/program_arguments.h"

namespace jiami {

namespace {

constexpr std::string_view Usage =
    "Usage: jiami [--help | --version]\n"
    "\n"
    "The jiami desktop window: a text area and the buttons 打开 (Open),\n"
    "加密 (Encrypt), 解密 (Decrypt) and 退出 (Exit). It takes no options. At start\n"
    "it writes xf.txt with eight x characters; Encrypt writes xf.txt and yf.txt,\n"
    "Decrypt writes zf.txt, all in the drive folder: the current folder, or\n"
    "files/drive in ~/.config/jiami/jiami.conf.\n"
    "For files of any size and for use without a display, see jiami-cli --help.\n"
    "\n"
    "This is jiami " JIAMI_VERSION ".\n";

}  // namespace

std::optional<int> HandleArguments(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err) {
    return HandleProgramArguments("jiami", JIAMI_VERSION, Usage, argc, argv, out, err);
}

}  // namespace jiami
