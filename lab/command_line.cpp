// SPDX-License-Identifier: MIT
#include "lab/command_line.h"

#include <string_view>

namespace jiami {

namespace {

constexpr std::string_view Version = "jiami-lab " JIAMI_VERSION "\n";

constexpr std::string_view Usage =
    "Usage: jiami-lab [--help | --version]\n"
    "\n"
    "The cipher lab: jiami's block cipher at work on one block, round by round. Views: the\n"
    "rounds as 8x8 bit grids with each bit's dependencies, one column's threshold network,\n"
    "the permutation's wires, the avalanche of a flipped bit (one block, and measured over\n"
    "many random blocks), and the patterns a ciphertext keeps. The block is typed in hex or\n"
    "as GBK text, or taken from a file (xf.txt or yf.txt in the drive folder by default).\n"
    "The key is the settings' key (cipher/seed and cipher/roundSchedule in\n"
    "~/.config/jiami/jiami.conf), never shown; another key typed in the lab lasts for the\n"
    "session only and is never saved. The lab writes no file unless asked to export a view.\n"
    "\n"
    "This is jiami-lab " JIAMI_VERSION ".\n";

}  // namespace

std::optional<int> HandleLabArguments(int argc, const char* const* argv, std::ostream& out,
                                      std::ostream& err) {
    if (argc <= 1) {
        return std::nullopt;
    }
    const std::string_view first = argv[1];
    if (argc == 2 && (first == "--help" || first == "-h")) {
        out << Usage;
        return 0;
    }
    if (argc == 2 && first == "--version") {
        out << Version;
        return 0;
    }
    err << "jiami-lab: unexpected argument '" << first
        << "': jiami-lab takes no options (see jiami-lab --help)\n";
    return 2;
}

}  // namespace jiami
