// SPDX-License-Identifier: MIT
// The command line of a desktop program, which takes no options but --help and --version.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>

namespace jiami {

// Nothing when there are no arguments: the program starts. Otherwise the exit status to end
// with at once: 0 after printing `usage` for --help or -h, or "<program> <version>" for
// --version; 2 after naming an argument that the program does not take.
std::optional<int> HandleProgramArguments(std::string_view program, std::string_view version,
                                          std::string_view usage, int argc, const char* const* argv,
                                          std::ostream& out, std::ostream& err);

}  // namespace jiami
