// SPDX-License-Identifier: MIT
#include "commands/program_arguments.h"

namespace jiami {

// Gives an empty result when there are no arguments, 0 once the help or version text went to out,
// and 2 after a complaint on err.
std::optional<int> HandleProgramArguments(std::string_view program, std::string_view version,
                                          std::string_view usage, int argc, const char* const* argv,
                                          std::ostream& out, std::ostream& err) {
    if (argc <= 1) {
        return std::nullopt;
    }
    const std::string_view first = argv[1];
    if (argc == 2 && (first == "--help" || first == "-h")) {
        out << usage;
        return 0;
    }
    if (argc == 2 && first == "--version") {
        out << program << ' ' << version << '\n';
        return 0;
    }
    // A help or version flag with anything after it lands here too, and the message then names the
    // flag itself.
    err << program << ": unexpected argument '" << first << "': " << program
        << " takes no options (see " << program << " --help)\n";
    return 2;
}

}  // namespace jiami
