// SPDX-License-Identifier: MIT
// jiami-lab's command line: the program takes no options but --help and --version.
#pragma once

#include <optional>
#include <ostream>

namespace jiami {

// Nothing when there are no arguments: the lab starts. Otherwise the exit status to end with at
// once: 0 after printing the usage for --help or -h, or the version for --version; 2 after
// naming an argument that jiami-lab does not take.
std::optional<int> HandleLabArguments(int argc, const char* const* argv, std::ostream& out,
                                      std::ostream& err);

}  // namespace jiami
