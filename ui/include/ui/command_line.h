// SPDX-License-Identifier: MIT
// jiami's command line: the program takes no options but --help and --version.
#pragma once

#include <optional>
#include <ostream>

namespace jiami {

// Nothing when there are no arguments: the program starts. Otherwise the exit status to end
// with at once: 0 after printing the usage for --help or -h, or the version for --version; 2
// after naming an argument that jiami does not take.
std::optional<int> HandleArguments(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err);

}  // namespace jiami
