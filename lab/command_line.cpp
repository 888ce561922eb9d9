// SPDX-License-Identifier: MIT
#include "lab/command_line.h"

#include <string_view>

#include "desktop/program_arguments.h"

namespace jiami {

namespace {

// Holds the lab's help text and passes it, with the program's name and version, to the argument
// handler that does the actual parsing. The text is plain data: nothing here ties it to the
// behaviour it describes, so a change to the views, the key handling or what gets saved needs a
// matching edit. JIAMI_VERSION must be a string literal, because it is joined to its neighbours at
// compile time.
constexpr std::string_view Usage =
    "Usage: jiami-lab [--help | --version]\n"
    "\n"
    "The cipher lab: jiami's block cipher at work on one block, round by round.\n"
    "Views: the rounds as 8x8 bit grids with each bit's dependencies, one column's\n"
    "threshold network with an inspector of each unit and the S-box, the\n"
    "permutation's wires, the avalanche of a flipped bit (one block, and measured\n"
    "over many random blocks), the patterns a ciphertext keeps under jiami's rounds,\n"
    "one fixed round count and a chained mode, two blocks compared step by step, and\n"
    "the decryption mirrored under the encryption. A guided tour (F1) walks through\n"
    "them; another tour opens from a JSON file. The block is typed in hex or as GBK\n"
    "text, or taken from a file (xf.txt or yf.txt in the drive folder by default).\n"
    "The attack view breaks a secret key that it makes for the session, from the\n"
    "ciphertext and known plaintext alone; it shows the secret only once the search\n"
    "has ended.\n"
    "The key is the settings' key (cipher/seed and cipher/roundSchedule in\n"
    "~/.config/jiami/jiami.conf): its seed is never shown, its round schedule only as\n"
    "the digit and round count of the block shown. Another key typed in the lab lasts\n"
    "for the session only and is never saved. The lab writes a view only when asked\n"
    "to export it (a PNG, replaced atomically), and otherwise only its window's size,\n"
    "place and last view, in ~/.local/state/jiami/jiami-lab.conf (never the key).\n"
    "\n"
    "This is jiami-lab " JIAMI_VERSION ".\n";

}  // namespace

// Adds no options of its own and returns the handler's optional unchanged. The caller supplies
// both streams, so output can be captured without touching the process's standard streams.
std::optional<int> HandleLabArguments(int argc, const char* const* argv, std::ostream& out,
                                      std::ostream& err) {
    return HandleProgramArguments("jiami-lab", JIAMI_VERSION, Usage, argc, argv, out, err);
}

}  // namespace jiami
