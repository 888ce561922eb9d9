// SPDX-License-Identifier: MIT
// jiami-cli's --help, within 80 columns: the synopses and options come from the command table
// and the options' table, so that what the help says is what the command line takes.
#pragma once

#include <span>
#include <string>

#include "cli/arguments.h"

namespace jiami {

// The program's help: a synopsis per command in GNU's form ("Usage: ...", then "  or:  ...",
// which help2man turns into the man page's SYNOPSIS), what jiami-cli does, the commands, each
// option once, the exit status and examples.
std::string ProgramHelp(std::span<const Command> commands);

// A command's help: its synopsis, what it does, its own options and the exit status.
std::string CommandHelp(const Command& command);

}  // namespace jiami
