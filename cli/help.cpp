// SPDX-License-Identifier: MIT
#include "cli/help.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace jiami {

namespace {

constexpr std::string_view Program = "jiami-cli";

constexpr std::string_view Intro =
    R"(jiami-cli runs files through jiami's 64-bit block cipher, exactly as the
desktop program's Encrypt and Decrypt do: whole 8-byte blocks, each with its
block index, no header. trace, avalanche, key and patterns show the cipher at
work. The key is read from the settings file only, never from the command line;
the seed is never shown, and the round schedule only as the round counts. crack
finds the key of a ciphertext from known plaintext and prints what it found.
Options may stand before or after the command word (with POSIXLY_CORRECT set,
only before the first operand), and a long option may be cut to any start that
names it alone (--thr for --threads).)";

constexpr std::string_view ExitStatus =
    "Exit status: 0 success, 1 an I/O or data error, 2 a usage error, 130 stopped by\n"
    "Ctrl-C (SIGINT), 143 by SIGTERM.";

constexpr std::string_view ProgramExamples =
    R"(Examples:
  $ jiami-cli encrypt --pad notes.txt notes.jiami
  $ jiami-cli decrypt notes.jiami notes.out
  $ cat notes.jiami | jiami-cli decrypt - - | less
  $ jiami-cli help crack)";

constexpr std::size_t OptionColumn = 24;

// "-t, --threads N", or "    --json" for an option without a letter.
std::string OptionName(const Option& o) {
    std::string name = o.letter != 0 ? std::string{'-', o.letter, ',', ' '} : "    ";
    name += "--";
    name += o.name;
    if (!o.value.empty()) {
        name += ' ';
        name += o.value;
    }
    return name;
}

// "  -t, --threads N       transform on ...", continuation lines under the first.
std::string OptionLine(const std::string& name, std::string_view description) {
    std::string line = "  " + name;
    line += line.size() < OptionColumn ? std::string(OptionColumn - line.size(), ' ')
                                       : "\n" + std::string(OptionColumn, ' ');
    for (const char c : description) {
        line += c;
        if (c == '\n') {
            line += std::string(OptionColumn, ' ');
        }
    }
    return line + "\n";
}

std::vector<const Option*> OptionsOf(const Command& command) {
    std::vector<const Option*> options;
    for (const std::string_view name : command.options) {
        options.push_back(FindOption(name));
    }
    return options;
}

std::string Operands(const Command& command) {
    std::string operands;
    for (std::size_t i = 0; i < command.operands.size(); ++i) {
        const std::string name(command.operands[i]);
        operands += " " + (i < command.required ? name : "[" + name + "]");
    }
    return operands;
}

// "jiami-cli encrypt [-p] [-f] [-q] [-t N] [-s FILE] IN OUT", with `operands` (a form of the
// command's) in place of its operands when given.
std::string Synopsis(const Command& command, std::string_view operands = {}) {
    std::string line = std::string(Program) + " " + std::string(command.name);
    for (const Option* o : OptionsOf(command)) {
        const std::string name =
            o->letter != 0 ? std::string{'-', o->letter} : "--" + std::string(o->name);
        const std::string longName = "--" + std::string(o->name);
        if (std::any_of(command.forms.begin(), command.forms.end(), [&](std::string_view form) {
                return form.find(longName) != std::string_view::npos;
            })) {
            continue;  // an option that makes a form is in that form's operands alone
        }
        line += " [" + name;
        if (!o->value.empty()) {
            line += ' ';
            line += o->value;
        }
        line += ']';
    }
    if (operands.empty()) {
        return line + Operands(command);
    }
    line += ' ';
    line.append(operands);
    return line;
}

// The command's forms: its operands as one list, or each form of them.
std::vector<std::string_view> Forms(const Command& command) {
    return command.forms.empty() ? std::vector<std::string_view>{std::string_view{}}
                                 : command.forms;
}

// A synopsis line of the program's help, "  or:  " and the rest on one line as help2man reads
// them: a command whose options do not fit is shown with "[OPTION]..." (its own --help lists
// them).
std::string ProgramSynopsisLine(const std::string& lead, const Command& command,
                                std::string_view form) {
    std::string line = lead + Synopsis(command, form);
    if (line.size() > 80) {
        line = lead + std::string(Program) + " " + std::string(command.name) + " [OPTION]...";
        if (form.empty()) {
            line += Operands(command);
        } else {
            line += ' ';
            line.append(form);
        }
    }
    return line + "\n";
}

// `lead` and the synopsis, broken before column 80 between its words (an option with its value
// is one word), the lines after the first indented under the command's first operand or option.
std::string SynopsisLines(const std::string& lead, const std::string& synopsis) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < synopsis.size()) {
        std::size_t end = synopsis[at] == '[' ? synopsis.find(']', at) : synopsis.find(' ', at);
        end = end == std::string::npos ? synopsis.size() : end + (synopsis[at] == '[' ? 1 : 0);
        words.push_back(synopsis.substr(at, end - at));
        at = end < synopsis.size() && synopsis[end] == ' ' ? end + 1 : end;
    }
    const std::size_t indent =
        lead.size() + (words.size() > 1 ? words[0].size() + 1 + words[1].size() + 1 : 0);
    std::string text = lead;
    std::size_t column = lead.size();
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 1 && column + 1 + words[i].size() > 80) {
            text += '\n';
            text.append(indent, ' ');
            column = indent;
        } else if (i > 0) {
            text += ' ';
            ++column;
        }
        text += words[i];
        column += words[i].size();
    }
    return text + "\n";
}

}  // namespace

std::string CommandHelp(const Command& command) {
    std::string text;
    for (const std::string_view form : Forms(command)) {
        text += SynopsisLines(text.empty() ? "Usage: " : "  or:  ", Synopsis(command, form));
    }
    text += '\n';
    text.append(command.description);
    text += "\n\nOptions:\n";
    for (const Option* o : OptionsOf(command)) {
        text += OptionLine(OptionName(*o), o->description);
    }
    text += OptionLine("-h, --help", "show this text and exit");
    text += OptionLine("-V, --version", "show the version and exit");
    text += '\n';
    text.append(ExitStatus);
    text += '\n';
    if (!command.examples.empty()) {
        text += "\nExamples:\n";
        for (const std::string_view example : command.examples) {
            text += "  ";
            text.append(example);
            text += '\n';
        }
    }
    return text;
}

std::string ProgramHelp(std::span<const Command> commands) {
    std::string text;
    for (const Command& c : commands) {
        for (const std::string_view form : Forms(c)) {
            text += ProgramSynopsisLine(text.empty() ? "Usage: " : "  or:  ", c, form);
        }
    }
    text += "  or:  " + std::string(Program) + " help [COMMAND]\n";
    text += "  or:  " + std::string(Program) + " COMMAND --help\n";
    text += "  or:  " + std::string(Program) + " --help | --version\n\n" + std::string(Intro) +
            "\n\nCommands:\n";
    for (const Command& c : commands) {
        text += OptionLine(std::string(c.name), c.summary);
    }
    // Each option that some command takes, once.
    text += "\nOptions (each command's --help lists those it takes):\n";
    for (const Option& o : Options()) {
        const bool taken = std::any_of(commands.begin(), commands.end(), [&](const Command& c) {
            return std::find(c.options.begin(), c.options.end(), o.name) != c.options.end();
        });
        if (taken) {
            text += OptionLine(OptionName(o), o.description);
        }
    }
    text += OptionLine("-h, --help", "show this text and exit");
    text += OptionLine("-V, --version", "show the version and exit");
    return text + "\n" + std::string(ExitStatus) + "\n\n" + std::string(ProgramExamples) + "\n";
}

}  // namespace jiami
