// SPDX-License-Identifier: MIT
#include "desktop/program_arguments.h"

#include <string>

#include "commands/visible_text.h"

namespace jiami {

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
    // An argument with control characters is shown quoted as ls quotes names, never as it is.
    const std::string quoted = QuotedName(first);
    err << program << ": unexpected argument " << (quoted == first ? "'" + quoted + "'" : quoted)
        << ": " << program << " takes no options (see " << program << " --help)\n";
    return 2;
}

}  // namespace jiami
