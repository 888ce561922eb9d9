// SPDX-License-Identifier: MIT
// jiami-cli's command line: the options every command may take, and the parse of the words into
// a command, its options and its operands, as GNU getopt_long reads them: options stand
// anywhere, before or after the command word and between operands (with POSIXLY_CORRECT set,
// they end at the first operand); a long option may be shortened to any prefix that names it
// alone; "--" ends the options. An option the command does not take, or a word that is neither
// a command, an option nor an operand, is a usage error naming it as it was typed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/cipher_modes.h"
#include "analysis/key_search.h"

namespace jiami {

// A command line that asks for something jiami-cli does not do: exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raised by an option's store for a value it cannot take; what() is what the option needs ("a
// whole number from 1 to 256"). The parser words the usage error, naming the option as typed
// and the value given.
class BadValue : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A word from the command line as a message shows it: in single quotes, cut after 64 bytes (at
// a character's start) with the whole length said, so that a value of 128 KiB is not echoed.
std::string Quoted(std::string_view word);

// Part K of N of the seeds to search (K from 1 to N).
struct SeedPart {
    std::uint64_t k = 1;
    std::uint64_t n = 1;
};

struct Command;

// The round count of --rounds when none is given: avalanche's strict avalanche matrix, and every
// block of patterns --mode fixed.
inline constexpr int DefaultRounds = 4;

// What the command line says. Each command reads the fields of the options it takes.
struct Arguments {
    const Command* command = nullptr;
    bool help = false;  // the help of the command, or of the program when there is none
    bool version = false;
    // Each option given, in order: its long name and its value (empty for a flag), so that a
    // command can give back a command line that repeats it (crack's resume command).
    std::vector<std::pair<std::string_view, std::string>> given;
    bool pad = false;
    bool force = false;
    bool quiet = false;
    unsigned threads = 0;  // 0: one per usable processor
    std::optional<std::filesystem::path> settings;
    bool decrypt = false;
    std::uint64_t index = 0;
    std::optional<std::string> text;  // as typed, in the locale's character set
    bool json = false;
    std::uint64_t samples = 1'000'000;
    std::optional<int> rounds;                       // none given: DefaultRounds
    std::optional<std::uint64_t> index2;             // compare: BLOCK2's index (default: BLOCK's)
    std::optional<std::filesystem::path> settings2;  // compare: BLOCK2's key (default: BLOCK's)
    std::optional<CipherMode> mode;                  // patterns: encrypt FILE in this mode first
    bool demo = false;                   // crack's known text: the window's demonstration text
    std::uint64_t offset = 0;            // the block of CIPHER where KNOWN starts
    std::optional<SeedRange> seeds;      // crack: the seeds FROM-TO by value
    std::optional<SeedRange> positions;  // crack: the seeds at positions FROM-TO
    std::optional<SeedPart> part;        // crack: part K of N of those
    std::optional<std::filesystem::path> writeSettings;
    std::optional<std::uint64_t> at;  // crack: the byte of CIPHER where KNOWN starts
    bool ddt = false;                 // sbox: the difference table
    bool lat = false;                 // sbox: the linear table
    bool tables = false;              // crack: read the tables off chosen plaintext
    bool printChosen = false;         // crack --tables: write that chosen plaintext
    std::vector<std::string> operands;
};

// One option: its letter (0 for none), its long name, the name of its value (empty for a flag),
// what the help says of it, and the routine that stores its value in Arguments (raising
// BadValue for a value it cannot take). A name means the same for every command.
struct Option {
    char letter;
    std::string_view name;
    std::string_view value;
    std::string_view description;
    void (*store)(Arguments& a, const std::string& value);
};

// One command: its name, a line for the list of commands, what its --help says it does, its
// operands (the first `required` of them must be given), the long names of the options it takes
// in the order of its help, its routine, the examples of its --help (lines of "$ jiami-cli ..."),
// and the forms of its operands where they are not one list (crack's "--demo CIPHER" and
// "KNOWN CIPHER"), each a synopsis line of its own.
struct Command {
    std::string_view name;
    std::string_view summary;
    std::string_view description;
    std::vector<std::string_view> operands;
    std::size_t required;
    std::vector<std::string_view> options;
    void (*run)(const Arguments& a);
    std::vector<std::string_view> examples;
    std::vector<std::string_view> forms = {};
};

// Where the options may stand: anywhere (GNU's way), or only before the first operand, as
// POSIX has it and GNU tools do when POSIXLY_CORRECT is set.
enum class OptionOrder { Anywhere, BeforeOperands };
// BeforeOperands when POSIXLY_CORRECT is set in the environment.
OptionOrder OptionOrderFromEnvironment();

// Every option of every command, in the order of the program's help; -h/--help and
// -V/--version are not among them.
std::span<const Option> Options();

// The option of that long name, or nullptr.
const Option* FindOption(std::string_view name);

// The words after the program's name, read against `commands`. Raises UsageError naming the
// first word that does not fit, or what is missing. With -h or --help anywhere (or the command
// word "help", then the command whose help it is), the words must still be options and a
// command jiami-cli knows, but no value, operand or pairing is checked; with -V or --version
// anywhere, the same, and then the version is shown.
Arguments ParseArguments(std::span<const std::string> words, std::span<const Command> commands,
                         OptionOrder order = OptionOrder::Anywhere);

}  // namespace jiami
