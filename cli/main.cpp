// SPDX-License-Identifier: MIT
// jiami-cli: jiami's block cipher on files and pipes, and the desktop session without a window.
// main goes in stages: parse the arguments, reject bad combinations, open the files, dispatch.
// Each command is one row of the table Commands: its name, what it does, its operands, the
// options it takes and the routine that runs it. A new command is a new row.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "analysis/block_bits.h"
#include "cipher/cipher.h"
#include "cli/analysis_commands.h"
#include "cli/demo.h"
#include "cli/inspect_commands.h"
#include "cli/progress.h"
#include "cli/transform.h"
#include "commands/block_stream.h"
#include "commands/errors.h"
#include "commands/files.h"
#include "commands/settings.h"
#include "commands/signals.h"

namespace {

constexpr std::string_view Program = "jiami-cli";
constexpr unsigned MaxThreads = 256;
constexpr std::uint64_t MaxSamples = 10'000'000'000;

constexpr std::string_view Intro =
    R"(jiami-cli runs files through jiami's 64-bit block cipher, exactly as the
desktop program's Encrypt and Decrypt do: whole 8-byte blocks, each with its
block index, no header. trace, avalanche, key, patterns, sbox, compare and
mirror show the cipher at work. The key is read from the settings file only,
never from the command line; the seed is never shown, and the round schedule
only as the round counts.)";

constexpr std::string_view Footer =
    R"(Exit status: 0 success, 1 an I/O or data error, 2 a usage error.

Examples:
  $ jiami-cli encrypt --pad notes.txt notes.jiami
  $ jiami-cli decrypt notes.jiami notes.out)";

// A command line that asks for something jiami-cli does not do: exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Command;

// What the command line says. Each command reads the fields of the options it takes.
struct Arguments {
    const Command* command = nullptr;
    std::optional<std::string> help;  // the help asked for, of the program or of a command
    bool version = false;
    bool pad = false;
    bool force = false;
    bool quiet = false;
    unsigned threads = 0;  // 0: one per core
    std::optional<std::filesystem::path> settings;
    bool decrypt = false;
    std::uint64_t index = 0;
    std::optional<std::string> text;
    bool json = false;
    std::uint64_t samples = 1'000'000;
    int rounds = 4;
    std::optional<std::uint64_t> index2;             // compare: B's index (default: A's)
    std::optional<std::filesystem::path> settings2;  // compare: B's key (default: A's)
    std::optional<std::string> mode;                 // patterns: encrypt FILE in this mode
    std::optional<int> modeRounds;                   // patterns --mode fixed: its rounds
    std::vector<std::string> operands;
};

// One command: its name, a line for the list of commands, what its --help says it does, its
// operands (the first `required` of them must be given), the options it takes and its routine.
struct Command {
    std::string_view name;
    std::string_view summary;
    std::string_view description;
    std::vector<std::string_view> operands;
    std::size_t required;
    void (*addOptions)(CLI::App& command, Arguments& a);
    void (*run)(const Arguments& a);
};

// The options, one routine each, so that every command that takes one takes the same.
void AddPad(CLI::App& c, Arguments& a) {
    c.add_flag("-p,--pad", a.pad,
               "append 1 to 8 spaces to IN to make whole blocks (8 when\n"
               "it already is), as the desktop program's Encrypt pads\n"
               "xf.txt (default: refuse an IN of part of a block)")
        ->disable_flag_override();
}

void AddForce(CLI::App& c, Arguments& a) {
    c.add_flag("-f,--force", a.force,
               "write ciphertext even when OUT is a terminal (as -,\n/dev/tty or /dev/stdout)")
        ->disable_flag_override();
}

void AddQuiet(CLI::App& c, Arguments& a) {
    c.add_flag("-q,--quiet", a.quiet,
               "show no progress bar (shown on a terminal for work\nlonger than a second)")
        ->disable_flag_override();
}

void AddThreads(CLI::App& c, Arguments& a) {
    c.add_option("-t,--threads", a.threads,
                 "transform on N threads, 1 to " + std::to_string(MaxThreads) +
                     " (default: one\nper core); from a file into a file, two or more each\nread "
                     "and write their own chunks")
        ->type_name("N")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)  // the last one counts
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                unsigned n = 0;
                const char* end = text.data() + text.size();
                const auto [stop, ec] = std::from_chars(text.data(), end, n);
                if (ec == std::errc{} && stop == end && n >= 1 && n <= MaxThreads) {
                    return {};
                }
                return "needs a whole number from 1 to " + std::to_string(MaxThreads) + ", not '" +
                       text + "'";
            },
            "", "threads"));
}

void AddSettings(CLI::App& c, Arguments& a) {
    c.add_option("-s,--settings", a.settings,
                 "the settings file with the key and the drive folder;\n"
                 "FILE must exist. The default, which may be missing\n"
                 "(then the built-in key and the current folder):\n"
                 "$XDG_CONFIG_HOME/jiami/jiami.conf, or else\n"
                 "~/.config/jiami/jiami.conf")
        ->type_name("FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                return text.empty() ? "needs a file name" : "";
            },
            "", "file name"));
}

// A whole number from `low` to `high`, written in decimal digits only.
CLI::Validator WholeNumber(std::uint64_t low, std::uint64_t high, const std::string& what) {
    return CLI::Validator(
        [=](const std::string& text) -> std::string {
            std::uint64_t n = 0;
            const char* end = text.data() + text.size();
            const auto [stop, ec] = std::from_chars(text.data(), end, n);
            if (!text.empty() && text[0] != '+' && ec == std::errc{} && stop == end && n >= low &&
                n <= high) {
                return {};
            }
            return "needs a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", not '" + text + "'";
        },
        "", what);
}

void AddJson(CLI::App& c, Arguments& a) {
    c.add_flag("--json", a.json, "write one JSON object for programs instead of text")
        ->disable_flag_override();
}

void AddTraceOptions(CLI::App& c, Arguments& a) {
    c.add_flag("-d,--decrypt", a.decrypt, "trace decryption (default: encryption)")
        ->disable_flag_override();
    c.add_option("-i,--index", a.index,
                 "the block's index in its file, which picks its round\ncount (default: 0)")
        ->type_name("I")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(WholeNumber(0, UINT64_MAX, "index"));
    c.add_option("--text", a.text,
                 "the block as up to 8 bytes of GBK text, padded with\nspaces, instead of BLOCK")
        ->type_name("TEXT")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    AddJson(c, a);
    AddSettings(c, a);
}

void AddAvalancheOptions(CLI::App& c, Arguments& a) {
    c.add_option("-n,--samples", a.samples, "random blocks to flip a bit in (default: 1000000)")
        ->type_name("N")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(WholeNumber(1, MaxSamples, "samples"));
    c.add_option("-r,--rounds", a.rounds,
                 "the round count of the strict avalanche matrix, 1 to\n10 (default: 4)")
        ->type_name("R")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(WholeNumber(1, jiami::MaxRoundCount, "rounds"));
    AddJson(c, a);
    AddSettings(c, a);
}

void AddJsonAndSettings(CLI::App& c, Arguments& a) {
    AddJson(c, a);
    AddSettings(c, a);
}

void AddCompareOptions(CLI::App& c, Arguments& a) {
    c.add_flag("-d,--decrypt", a.decrypt, "compare decryption (default: encryption)")
        ->disable_flag_override();
    c.add_option("-i,--index", a.index, "BLOCK's index, which picks its round count\n(default: 0)")
        ->type_name("I")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(WholeNumber(0, UINT64_MAX, "index"));
    c.add_option("--index2", a.index2, "BLOCK2's index (default: BLOCK's)")
        ->type_name("I")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(WholeNumber(0, UINT64_MAX, "index"));
    c.add_option("--settings2", a.settings2,
                 "a settings file whose key BLOCK2 runs under (default:\nBLOCK's key); FILE "
                 "must exist")
        ->type_name("FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                return text.empty() ? "needs a file name" : "";
            },
            "", "file name"));
    AddJson(c, a);
    AddSettings(c, a);
}

void AddMirrorOptions(CLI::App& c, Arguments& a) {
    c.add_option("-i,--index", a.index,
                 "the block's index in its file, which picks its round\ncount (default: 0)")
        ->type_name("I")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(WholeNumber(0, UINT64_MAX, "index"));
    c.add_option("--text", a.text,
                 "the block as up to 8 bytes of GBK text, padded with\nspaces, instead of BLOCK")
        ->type_name("TEXT")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    AddJson(c, a);
    AddSettings(c, a);
}

void AddPatternsOptions(CLI::App& c, Arguments& a) {
    c.add_option("-m,--mode", a.mode,
                 "encrypt FILE first, in MODE: position (jiami's own),\n"
                 "fixed (one round count for every block) or chained\n"
                 "(each block XORed with the previous ciphertext block);\n"
                 "fixed and chained are for comparison only")
        ->type_name("MODE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                return jiami::ParseCipherMode(text)
                           ? ""
                           : "needs position, fixed or chained, not '" + text + "'";
            },
            "", "mode"));
    c.add_option("-r,--rounds", a.modeRounds,
                 "the round count of every block in --mode fixed, 1 to\n10 (default: 4)")
        ->type_name("R")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(WholeNumber(1, jiami::MaxRoundCount, "rounds"));
    AddJson(c, a);
    AddSettings(c, a);
}

void RunTransform(const Arguments& a);
void RunDemoCommand(const Arguments& a);
void RunTraceCommand(const Arguments& a);
void RunAvalancheCommand(const Arguments& a);
void RunKeyCommand(const Arguments& a);
void RunPatternsCommand(const Arguments& a);
void RunSboxCommand(const Arguments& a);
void RunCompareCommand(const Arguments& a);
void RunMirrorCommand(const Arguments& a);

// The commands, in the order of the help. A new command is a row here, its routine declared
// above; its options come from the Add routines (a new option: a field of Arguments and an Add
// routine beside the others). Help, usage errors and dispatch follow from the row.
const std::vector<Command> Commands = {
    {"encrypt",
     "encrypt IN into OUT",
     "Encrypts IN into OUT. IN or OUT may be '-' for standard input or output.\n"
     "A regular file at OUT (or a link's target) is replaced only once all of it\n"
     "has been written; after a failure it is left as it was. A device, a FIFO or\n"
     "an open descriptor (/dev/fd/N) is written straight into. An IN that is not\n"
     "a whole number of 8-byte blocks is refused unless --pad is given. Ciphertext\n"
     "is not written to a terminal unless --force is given.",
     {"IN", "OUT"},
     2,
     [](CLI::App& c, Arguments& a) {
         AddPad(c, a);
         AddForce(c, a);
         AddQuiet(c, a);
         AddThreads(c, a);
         AddSettings(c, a);
     },
     RunTransform},
    {"decrypt",
     "decrypt IN into OUT",
     "Decrypts IN into OUT. IN or OUT may be '-' for standard input or output.\n"
     "A regular file at OUT (or a link's target) is replaced only once all of it\n"
     "has been written; after a failure it is left as it was. A device, a FIFO or\n"
     "an open descriptor (/dev/fd/N) is written straight into. An IN that is not\n"
     "a whole number of 8-byte blocks has its whole blocks written, then fails\n"
     "naming the bytes left over.",
     {"IN", "OUT"},
     2,
     [](CLI::App& c, Arguments& a) {
         AddQuiet(c, a);
         AddThreads(c, a);
         AddSettings(c, a);
     },
     RunTransform},
    {"demo",
     "the desktop session in DIR, without a window",
     "Runs in DIR (default: the drive folder of the settings) what starting the\n"
     "desktop program, one Encrypt and one Decrypt do, writing xf.txt, yf.txt and\n"
     "zf.txt there, prints the text area's final content, and succeeds only when\n"
     "zf.txt equals xf.txt.",
     {"DIR"},
     0,
     [](CLI::App& c, Arguments& a) { AddSettings(c, a); },
     RunDemoCommand},
    {"trace",
     "one block through every round",
     "Runs BLOCK (16 hex digits, byte 0 first; default: xxxxxxxx, the start-up\n"
     "sample) through the cipher with the key of the settings and shows every state:\n"
     "the input, then the block after each substitution and each permutation, as an\n"
     "8x8 bit matrix with its bytes and column values, and for each substitution\n"
     "the unit of the network that fired in each column.",
     {"BLOCK"},
     0,
     AddTraceOptions,
     RunTraceCommand},
    {"avalanche",
     "how one flipped bit spreads, round by round",
     "Flips one input bit in each of N random blocks (the same blocks in every run)\n"
     "and counts the output bits that change, for 1 to 10 rounds, with the key's\n"
     "tables; then shows how often each output bit flips for each flipped input bit\n"
     "(the strict avalanche criterion) at R rounds.",
     {},
     0,
     AddAvalancheOptions,
     RunAvalancheCommand},
    {"key",
     "facts about the key's tables",
     "Shows the byte values that the S-box of the settings' key maps to themselves,\n"
     "the bits its permutation leaves in place and its cycles, and the round count of\n"
     "each block index mod 7. The seed itself is never shown.",
     {},
     0,
     AddJsonAndSettings,
     RunKeyCommand},
    {"patterns",
     "repeated blocks in FILE",
     "Counts the 8-byte blocks of FILE ('-' for standard input) that repeat an\n"
     "earlier block, and how far apart they are. Equal plaintext blocks a multiple of\n"
     "7 blocks apart encrypt to equal blocks: the ciphertext shows them. With --mode,\n"
     "FILE is plaintext: its whole blocks are encrypted in that mode with the key of\n"
     "the settings, and the repeats of both are counted.",
     {"FILE"},
     1,
     AddPatternsOptions,
     RunPatternsCommand},
    {"sbox",
     "the key's S-box and bit permutation",
     "Shows the S-box of the settings' key and its inverse as 16x16 tables (row and\n"
     "column the value's two hex digits), the bit permutation both ways (output bit\n"
     "j takes input bit permutation[j]) and the S-box's fixed points. The seed\n"
     "itself is never shown.",
     {},
     0,
     AddJsonAndSettings,
     RunSboxCommand},
    {"compare",
     "two blocks traced side by side",
     "Traces BLOCK and BLOCK2 (16 hex digits each, byte 0 first; BLOCK2 defaults to\n"
     "BLOCK) together, BLOCK2 at its own index and under its own key if asked, and\n"
     "shows at every step both states, their XOR and the number of bits that\n"
     "differ. Where the round counts differ, the shorter trace stands at its result.",
     {"BLOCK", "BLOCK2"},
     1,
     AddCompareOptions,
     RunCompareCommand},
    {"mirror",
     "encryption and decryption, step against step",
     "Encrypts BLOCK (16 hex digits, byte 0 first; default: xxxxxxxx) and decrypts\n"
     "the ciphertext again, and shows each encryption state beside the decryption\n"
     "state equal to it: decryption runs the inverse steps in the reverse order, and\n"
     "each of its steps undoes one step of the encryption.",
     {"BLOCK"},
     0,
     AddMirrorOptions,
     RunMirrorCommand},
};

// --- Help, within 80 columns: the synopsis and options come from the table above.

constexpr std::size_t OptionColumn = 24;

std::string OptionName(const CLI::Option& o) {
    std::string name;
    for (const std::string& s : o.get_snames()) {
        name += "-" + s + ", ";
    }
    if (name.empty()) {
        name = "    ";
    }
    name += "--" + o.get_lnames().front();
    if (!o.get_type_name().empty()) {
        name += " " + o.get_type_name();
    }
    return name;
}

// "  -t, --threads N       transform on ...", continuation lines under the first.
std::string OptionLine(const std::string& name, const std::string& description) {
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

bool IsHelp(const CLI::Option& o) {
    return o.check_lname("help");
}

// "jiami-cli trace [-d] [-i I] ... [BLOCK]"; a command whose options would take the line past 80
// columns (after "Usage: ") shows them as [OPTIONS], which its --help lists.
std::string Synopsis(const CLI::App& c, const Command& command) {
    const std::string name = std::string(Program) + " " + std::string(command.name);
    std::string options;
    for (const CLI::Option* o : c.get_options()) {
        if (IsHelp(*o) || o->get_lnames().empty()) {
            continue;
        }
        const std::string n = o->get_snames().empty() ? "--" + o->get_lnames().front()
                                                      : "-" + o->get_snames().front();
        options += " [" + n + (o->get_type_name().empty() ? "" : " " + o->get_type_name()) + "]";
    }
    std::string operands;
    for (std::size_t i = 0; i < command.operands.size(); ++i) {
        const std::string operand(command.operands[i]);
        operands += " " + (i < command.required ? operand : "[" + operand + "]");
    }
    constexpr std::size_t Room = 80 - std::string_view("Usage: ").size();
    if (name.size() + options.size() + operands.size() > Room) {
        options = " [OPTIONS]";
    }
    return name + options + operands;
}

const Command& CommandOf(const CLI::App& c) {
    for (const Command& command : Commands) {
        if (c.get_name() == command.name) {
            return command;
        }
    }
    throw std::logic_error("no command " + c.get_name());
}

std::string CommandHelp(const CLI::App& c) {
    const Command& command = CommandOf(c);
    std::string text = "Usage: " + Synopsis(c, command) + "\n\n" +
                       std::string(command.description) + "\n\nOptions:\n";
    for (const CLI::Option* o : c.get_options()) {
        if (!o->get_lnames().empty() && !IsHelp(*o)) {
            text += OptionLine(OptionName(*o), o->get_description());
        }
    }
    text += OptionLine("-h, --help", "show this text and exit");
    return text + "\n" + std::string(Footer) + "\n";
}

// The synopsis lines in GNU's form ("Usage: ...", then "  or:  ..."), which help2man turns
// into the man page's SYNOPSIS.
std::string ProgramHelp(const CLI::App& app) {
    std::string text;
    for (const CLI::App* c : app.get_subcommands({})) {
        text += (text.empty() ? "Usage: " : "  or:  ") + Synopsis(*c, CommandOf(*c)) + "\n";
    }
    text += "  or:  " + std::string(Program) + " COMMAND --help\n";
    text += "  or:  " + std::string(Program) + " --help | --version\n\n" + std::string(Intro) +
            "\n\nCommands:\n";
    for (const CLI::App* c : app.get_subcommands({})) {
        text += OptionLine(c->get_name(), c->get_description());
    }
    // Each option once, as the commands that take it describe it.
    text += "\nOptions (each command's --help lists those it takes):\n";
    std::vector<std::string> shown;
    for (const CLI::App* c : app.get_subcommands({})) {
        for (const CLI::Option* o : c->get_options()) {
            if (o->get_lnames().empty() || IsHelp(*o)) {
                continue;
            }
            const std::string name = OptionName(*o);
            if (std::find(shown.begin(), shown.end(), name) != shown.end()) {
                continue;
            }
            shown.push_back(name);
            text += OptionLine(name, o->get_description());
        }
    }
    text += OptionLine("-h, --help", "show this text and exit");
    text += OptionLine("    --version", "show the version and exit");
    return text + "\n" + std::string(Footer) + "\n";
}

// The command's own name for an option given to a command that does not take it, or to none.
[[noreturn]] void RejectExtra(const CLI::App& app, const CLI::App* chosen, const std::string& arg) {
    if (chosen == nullptr) {
        if (!arg.starts_with("-") || arg == "-") {
            throw UsageError("unknown command '" + arg + "'");
        }
        throw UsageError("unknown option '" + arg + "'");
    }
    const std::string name = arg.substr(0, arg.find('='));
    for (const CLI::App* other : app.get_subcommands({})) {
        const CLI::Option* o = other->get_option_no_throw(name);
        if (o != nullptr && name.starts_with("-") && arg.find('=') == std::string::npos) {
            throw UsageError(name + " cannot be used with " + chosen->get_name());
        }
    }
    throw UsageError("unknown option '" + arg + "'");
}

// CLI11 takes `--settings= IN` as `--settings IN`: an empty value is refused instead.
void RejectEmptyValues(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg.starts_with("--") && arg.ends_with("=")) {
            throw UsageError("option " + arg.substr(0, arg.size() - 1) + " needs a value");
        }
    }
}

// CLI11's words for an option given without its value, or a flag given one, in ours.
std::string MismatchMessage(const std::string& message) {
    constexpr std::string_view override = " was given a disallowed flag override";
    if (message.ends_with(override)) {
        return "option --" + message.substr(0, message.size() - override.size()) +
               " takes no value";
    }
    if (message.ends_with(" missing") && message.starts_with("--")) {
        return "option " + message.substr(0, message.find(':')) + " needs a value";
    }
    return message;
}

// Stage 1: what the command line says, options and operands in any order.
Arguments Parse(int argc, char** argv) {
    Arguments a;
    CLI::App app{std::string(Intro), std::string(Program)};
    app.allow_extras();
    app.require_subcommand(0, 1);
    app.formatter_fn([](const CLI::App* c, const std::string&, CLI::AppFormatMode) {
        return c->get_parent() == nullptr ? ProgramHelp(*c) : CommandHelp(*c);
    });
    app.add_flag("--version", a.version, "show the version and exit");
    for (const Command& command : Commands) {
        CLI::App* c = app.add_subcommand(std::string(command.name), std::string(command.summary));
        c->allow_extras();
        command.addOptions(*c, a);
        c->add_option("operands", a.operands, "the command's operands");
    }

    // What follows the first "--" is operands, whatever it looks like. CLI11 drops it once a
    // command's operands have their first value, so it is kept away from CLI11 altogether.
    std::vector<std::string> options(argv + std::min(argc, 1), argv + argc);
    const auto end = std::find(options.begin(), options.end(), "--");
    std::vector<std::string> operands(end == options.end() ? end : end + 1, options.end());
    options.erase(end, options.end());
    RejectEmptyValues(options);
    std::reverse(options.begin(), options.end());  // CLI11 takes them last first
    try {
        app.parse(options);
    } catch (const CLI::CallForHelp&) {
        a.help = app.help();
        return a;
    } catch (const CLI::ArgumentMismatch& e) {
        throw UsageError(MismatchMessage(e.what()));
    } catch (const CLI::ParseError& e) {
        throw UsageError(e.what());
    }
    const std::vector<CLI::App*> chosenOnes = app.get_subcommands();
    const CLI::App* chosen = chosenOnes.empty() ? nullptr : chosenOnes.front();
    if (chosen != nullptr) {
        a.command = &CommandOf(*chosen);
    }
    const std::vector<std::string> extras = chosen ? chosen->remaining() : app.remaining();
    if (!extras.empty()) {
        RejectExtra(app, chosen, extras.front());
    }
    a.operands.insert(a.operands.end(), operands.begin(), operands.end());
    return a;
}

// Stage 2: the operands the command needs, and no more.
void RejectBadCombinations(const Arguments& a) {
    if (a.help) {
        return;
    }
    if (a.command == nullptr) {
        if (!a.version) {
            std::string names;
            for (std::size_t i = 0; i < Commands.size(); ++i) {
                names += (i == 0                     ? ""
                          : i + 1 == Commands.size() ? " or "
                                                     : ", ") +
                         std::string(Commands[i].name);
            }
            throw UsageError("missing command: " + names);
        }
        return;
    }
    const Command& c = *a.command;
    if (a.operands.size() > c.operands.size()) {
        throw UsageError("extra operand '" + a.operands[c.operands.size()] + "'");
    }
    if (a.operands.size() < c.required) {
        std::string missing;
        for (std::size_t i = a.operands.size(); i < c.required; ++i) {
            missing += (missing.empty()       ? ""
                        : i + 1 == c.required ? " and "
                                              : ", ") +
                       std::string(c.operands[i]);
        }
        const bool one = a.operands.size() + 1 == c.required;
        throw UsageError((one ? "missing operand " : "missing operands ") + missing);
    }
}

// Both regular files, and the same one: writing OUT would replace the input being read.
bool SameRegularFile(const std::string& in, const std::string& out) {
    struct stat inStat {};
    struct stat outStat {};
    if (::stat(in.c_str(), &inStat) != 0 || !S_ISREG(inStat.st_mode)) {
        return false;
    }
    const int found = out == "-" ? ::fstat(STDOUT_FILENO, &outStat) : ::stat(out.c_str(), &outStat);
    return found == 0 && S_ISREG(outStat.st_mode) && inStat.st_dev == outStat.st_dev &&
           inStat.st_ino == outStat.st_ino;
}

// Ciphertext on a terminal is of no use to anyone and can upset it, as gzip holds. OUT may
// name a terminal as '-' or as a device or descriptor (/dev/tty, /dev/stdout), opened already.
void RejectTerminal(const Arguments& a, const jiami::Output* file) {
    const bool terminal = file ? file->IsTerminal() : ::isatty(STDOUT_FILENO) == 1;
    if (a.command->name == "encrypt" && !a.force && terminal) {
        throw UsageError("ciphertext not written to a terminal; use -f to force it");
    }
}

void RejectSameFile(const Arguments& a) {
    const std::string& in = a.operands[0];
    const std::string& out = a.operands[1];
    if (in != "-" && SameRegularFile(in, out)) {
        throw UsageError("IN '" + in + "' and OUT '" +
                         (out == "-" ? "-' (standard output)" : out + "'") + " are the same file");
    }
}

jiami::Settings LoadSettings(const Arguments& a) {
    return a.settings ? jiami::ReadSettings(*a.settings, jiami::SettingsFile::Named)
                      : jiami::ReadSettings(jiami::DefaultSettingsPath());
}

// Stages 3 and 4 for encrypt and decrypt: open IN, refuse what cannot be encrypted before
// anything is written, open OUT, transform, and commit OUT only when it is complete.
void RunTransform(const Arguments& a) {
    if (a.operands[1] == "-") {
        RejectTerminal(a, nullptr);
    }
    RejectSameFile(a);
    const jiami::Settings settings = LoadSettings(a);
    const std::shared_ptr<const jiami::KeyTables> key = jiami::BuildKeyTables(settings.key);

    const std::string& inName = a.operands[0];
    const std::string& outName = a.operands[1];
    jiami::InputFile in =
        inName == "-" ? jiami::InputFile::StandardInput() : jiami::InputFile(inName);
    const std::optional<std::uint64_t> size = in.RegularFileSize();
    const bool encrypt = a.command->name == "encrypt";
    if (encrypt && !a.pad && size && *size % jiami::BlockSize != 0) {
        throw jiami::DataError(jiami::NotWholeBlocksMessage(*size), in.Path());
    }

    std::unique_ptr<jiami::Output> file;
    jiami::StandardOutput standardOutput;
    if (outName != "-") {
        file = jiami::OpenOutput(outName);
        RejectTerminal(a, file.get());
    }
    jiami::Writer& out = file ? static_cast<jiami::Writer&>(*file) : standardOutput;

    std::optional<std::uint64_t> total = size;
    if (total && encrypt && a.pad) {
        *total += jiami::BlockSize - *total % jiami::BlockSize;
    }
    jiami::ProgressBar bar(
        total, a.quiet ? jiami::ProgressBar::Sink{} : jiami::ProgressBar::StandardErrorSink());
    jiami::StreamOptions options = jiami::BoundedStreamOptions(a.threads);
    options.progress = [&bar](std::uint64_t done) { bar.Update(done); };

    if (encrypt) {
        jiami::EncryptStream(in, out, *key, a.pad, options);
        bar.Erase();
        if (file) {
            file->Commit();
        }
        return;
    }
    const std::size_t trailing = jiami::DecryptStream(in, out, *key, options);
    bar.Erase();
    if (file) {
        file->Commit();
    }
    if (trailing != 0) {
        jiami::RaiseTrailingBytes(in, trailing);
    }
}

void RunDemoCommand(const Arguments& a) {
    // An empty DIR names no folder; the working directory is only the settings' default.
    if (!a.operands.empty() && a.operands[0].empty()) {
        throw jiami::IoError(ENOENT, "");
    }
    const jiami::Settings settings = LoadSettings(a);
    const std::filesystem::path drive =
        a.operands.empty() ? jiami::DriveFolder(settings) : std::filesystem::path(a.operands[0]);
    jiami::StandardOutput out;
    jiami::RunDemo(drive, settings.key, out);
}

jiami::OutputFormat Format(const Arguments& a) {
    return a.json ? jiami::OutputFormat::Json : jiami::OutputFormat::Text;
}

// The tables of the settings' key; nothing else of the settings is shown.
std::shared_ptr<const jiami::KeyTables> SettingsKey(const Arguments& a) {
    return jiami::BuildKeyTables(LoadSettings(a).key);
}

void RunTraceCommand(const Arguments& a) {
    jiami::Block block;
    try {
        block = jiami::TraceInput(
            a.operands.empty() ? std::nullopt : std::optional<std::string>(a.operands[0]), a.text);
    } catch (const jiami::ArgumentError& e) {
        throw UsageError(e.what());
    }
    const auto key = SettingsKey(a);
    const jiami::BlockTrace trace = jiami::TraceBlock(
        *key, block, a.index,
        a.decrypt ? jiami::TraceDirection::Decrypt : jiami::TraceDirection::Encrypt);
    jiami::StandardOutput out;
    out.Write(jiami::RenderTrace(trace, Format(a)));
}

void RunAvalancheCommand(const Arguments& a) {
    const auto key = SettingsKey(a);
    jiami::AvalancheOptions options;
    options.samples = a.samples;
    options.sacRounds = a.rounds;
    const jiami::AvalancheStatistics statistics = jiami::MeasureAvalanche(*key, options);
    jiami::StandardOutput out;
    out.Write(jiami::RenderAvalanche(statistics, options.seed, Format(a)));
}

void RunKeyCommand(const Arguments& a) {
    const auto key = SettingsKey(a);
    jiami::StandardOutput out;
    out.Write(jiami::RenderKeyFacts(jiami::ReadKeyFacts(*key), Format(a)));
}

void RunPatternsCommand(const Arguments& a) {
    if (a.modeRounds && jiami::ParseCipherMode(a.mode.value_or("")) != jiami::CipherMode::Fixed) {
        throw UsageError("--rounds needs --mode fixed");
    }
    const auto key = SettingsKey(a);  // a settings file named must still be sound
    const std::string& name = a.operands[0];
    jiami::InputFile in = name == "-" ? jiami::InputFile::StandardInput() : jiami::InputFile(name);
    jiami::StandardOutput out;
    if (a.mode) {
        const jiami::ModePatterns patterns = jiami::ReadModePatterns(
            in, key, *jiami::ParseCipherMode(*a.mode), a.modeRounds.value_or(4));
        out.Write(jiami::RenderModePatterns(patterns, Format(a)));
        return;
    }
    const jiami::BlockPatterns patterns = jiami::ReadBlockPatterns(in);
    out.Write(jiami::RenderBlockPatterns(patterns, Format(a)));
}

void RunSboxCommand(const Arguments& a) {
    const auto key = SettingsKey(a);
    jiami::StandardOutput out;
    out.Write(jiami::RenderKeyTables(jiami::ReadKeyTableListing(*key), Format(a)));
}

jiami::Block CompareInput(const std::string& hex, const char* name) {
    if (const std::optional<jiami::Block> block = jiami::ParseBlockHex(hex)) {
        return *block;
    }
    throw UsageError(std::string(name) + " must be 16 hex digits (byte 0 first), not '" + hex +
                     "'");
}

void RunMirrorCommand(const Arguments& a) {
    jiami::Block block;
    try {
        block = jiami::TraceInput(
            a.operands.empty() ? std::nullopt : std::optional<std::string>(a.operands[0]), a.text);
    } catch (const jiami::ArgumentError& e) {
        throw UsageError(e.what());
    }
    const auto key = SettingsKey(a);
    jiami::StandardOutput out;
    out.Write(jiami::RenderMirror(jiami::MirrorTrace(*key, block, a.index), Format(a)));
}

void RunCompareCommand(const Arguments& a) {
    const jiami::Block blockA = CompareInput(a.operands[0], "BLOCK");
    const jiami::Block blockB =
        a.operands.size() > 1 ? CompareInput(a.operands[1], "BLOCK2") : blockA;
    const auto keyA = SettingsKey(a);
    const auto keyB = a.settings2
                          ? jiami::BuildKeyTables(
                                jiami::ReadSettings(*a.settings2, jiami::SettingsFile::Named).key)
                          : keyA;
    const jiami::BlockComparison comparison = jiami::CompareBlocks(
        *keyA, blockA, a.index, *keyB, blockB, a.index2.value_or(a.index),
        a.decrypt ? jiami::TraceDirection::Decrypt : jiami::TraceDirection::Encrypt);
    jiami::StandardOutput out;
    out.Write(jiami::RenderComparison(comparison, Format(a)));
}

void Print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Messages with a text of their own name the file already: 'Cannot open file "<file>". ...'
// or '<file>: ...'.
bool NamesFile(const std::string& message, const std::string& path) {
    return message.starts_with(path + ": ") || message.find('"' + path + '"') != std::string::npos;
}

// `jiami-cli: <file>: <message>`, or `jiami-cli: <message>` when there is no file.
void PrintError(const jiami::Error& e) {
    std::string line(Program);
    const std::string path = e.Path().string();
    const std::string message = e.what();
    if (!NamesFile(message, path) && (!path.empty() || dynamic_cast<const jiami::IoError*>(&e))) {
        line += ": " + (path.empty() ? std::string("''") : path);  // a file named '' is shown so
    }
    line += ": " + message + "\n";
    Print(stderr, line);
}

// Stage 4: the command's routine, or the help or version asked for.
int Dispatch(const Arguments& a) {
    if (a.help) {
        jiami::StandardOutput out;
        out.Write(*a.help);
        return 0;
    }
    if (a.command == nullptr) {
        jiami::StandardOutput out;
        out.Write(std::string(Program) + " " + JIAMI_VERSION + "\n");
        return 0;
    }
    a.command->run(a);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    jiami::DisableCoreDumps();
    jiami::HandleTerminationSignals();
    try {
        const Arguments arguments = Parse(argc, argv);
        RejectBadCombinations(arguments);
        return Dispatch(arguments);
    } catch (const UsageError& e) {
        Print(stderr, std::string(Program) + ": " + e.what() + "\nTry '" + std::string(Program) +
                          " --help' for more information.\n");
        return 2;
    } catch (const jiami::Error& e) {
        PrintError(e);
        return 1;
    } catch (const std::exception& e) {
        Print(stderr, std::string(Program) + ": " + e.what() + "\n");
        return 1;
    }
}
