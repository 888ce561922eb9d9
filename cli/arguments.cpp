// SPDX-License-Identifier: MIT
#include "cli/arguments.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "cipher/cipher.h"

namespace jiami {

namespace {

constexpr unsigned MaxThreads = 256;
constexpr std::uint64_t MaxSamples = 10'000'000'000;

constexpr std::uint64_t MaxSeed = 0xFFFFFFFFu;

// Decimal digits only (no sign, no space) making a number that fits 64 bits.
std::optional<std::uint64_t> Digits(std::string_view text) {
    std::uint64_t n = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, n);
    if (text.empty() || text[0] == '+' || ec != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return n;
}

// A whole number from `low` to `high`, or BadValue.
std::uint64_t WholeNumber(const std::string& text, std::uint64_t low, std::uint64_t high) {
    const std::optional<std::uint64_t> n = Digits(text);
    if (n && *n >= low && *n <= high) {
        return *n;
    }
    throw BadValue("a whole number from " + std::to_string(low) + " to " + std::to_string(high));
}

// FROM-TO, two seeds, FROM not above TO, or BadValue.
SeedRange SeedSpan(const std::string& text) {
    const std::size_t dash = text.find('-');
    const std::optional<std::uint64_t> from =
        dash == std::string::npos ? std::nullopt : Digits(std::string_view(text).substr(0, dash));
    const std::optional<std::uint64_t> to =
        dash == std::string::npos ? std::nullopt : Digits(std::string_view(text).substr(dash + 1));
    if (!from || !to || *from > *to || *to > MaxSeed) {
        throw BadValue("FROM-TO, two whole numbers from 0 to 4294967295, FROM not above TO");
    }
    return {*from, *to};
}

// K/N, whole numbers with K from 1 to N, or BadValue.
SeedPart Part(const std::string& text) {
    const std::size_t slash = text.find('/');
    const std::optional<std::uint64_t> k =
        slash == std::string::npos ? std::nullopt : Digits(std::string_view(text).substr(0, slash));
    const std::optional<std::uint64_t> n = slash == std::string::npos
                                               ? std::nullopt
                                               : Digits(std::string_view(text).substr(slash + 1));
    if (!k || !n || *k < 1 || *k > *n) {
        throw BadValue("K/N, whole numbers with K from 1 to N");
    }
    return {*k, *n};
}

// A file name, which cannot be empty.
std::filesystem::path FileName(const std::string& text) {
    if (text.empty()) {
        throw BadValue("a file name");
    }
    return text;
}

// The help texts are broken by hand to fit the option column of the help.
const Option AllOptions[] = {
    {'p', "pad", "",
     "append 1 to 8 spaces to IN to make whole blocks (8 when\n"
     "it already is), as the desktop program's Encrypt pads\n"
     "xf.txt (default: refuse an IN of part of a block)",
     [](Arguments& a, const std::string&) { a.pad = true; }},
    {'f', "force", "",
     "write ciphertext even to a terminal (OUT as -, /dev/tty\n"
     "or /dev/stdout), or read it from one (IN as -)",
     [](Arguments& a, const std::string&) { a.force = true; }},
    {'q', "quiet", "", "show no progress bar (shown on a terminal for work\nlonger than a second)",
     [](Arguments& a, const std::string&) { a.quiet = true; }},
    {'t', "threads", "N",
     "work on N threads, 1 to 256 (default: one\n"
     "per processor it may use); encrypt and decrypt read\n"
     "on one more thread and write on the main one, in order",
     [](Arguments& a, const std::string& v) {
         a.threads = static_cast<unsigned>(WholeNumber(v, 1, MaxThreads));
     }},
    {'s', "settings", "FILE",
     "the settings file with the key and the drive folder;\n"
     "FILE must exist. The default, which may be missing\n"
     "(then the built-in key and the current folder):\n"
     "$XDG_CONFIG_HOME/jiami/jiami.conf, or else\n"
     "~/.config/jiami/jiami.conf",
     [](Arguments& a, const std::string& v) { a.settings = FileName(v); }},
    {'d', "decrypt", "", "trace decryption (default: encryption)",
     [](Arguments& a, const std::string&) { a.decrypt = true; }},
    {'i', "index", "I", "the block's index in its file, which picks its round\ncount (default: 0)",
     [](Arguments& a, const std::string& v) { a.index = WholeNumber(v, 0, UINT64_MAX); }},
    {0, "index2", "I", "BLOCK2's index (default: BLOCK's)",
     [](Arguments& a, const std::string& v) { a.index2 = WholeNumber(v, 0, UINT64_MAX); }},
    {0, "settings2", "FILE",
     "a settings file whose key BLOCK2 runs under (default:\n"
     "BLOCK's key); FILE must exist",
     [](Arguments& a, const std::string& v) { a.settings2 = FileName(v); }},
    {0, "text", "TEXT",
     "the block as up to 8 bytes of GBK text, padded with\n"
     "spaces, instead of BLOCK; typed in the locale's\n"
     "character set. crack --text CIPHER: CIPHER's plaintext\n"
     "is only known to be text (GBK, UTF-8 or ASCII)",
     [](Arguments& a, const std::string& v) { a.text = v; }},
    {'n', "samples", "N",
     "random blocks to flip a bit in, or pairs to encrypt for\n"
     "differential (default: 1000000)",
     [](Arguments& a, const std::string& v) { a.samples = WholeNumber(v, 1, MaxSamples); }},
    {'m', "mode", "MODE",
     "encrypt FILE first, in MODE: position (jiami's own),\n"
     "fixed (one round count for every block) or chained\n"
     "(each block XORed with the previous ciphertext block);\n"
     "fixed and chained are for comparison only",
     [](Arguments& a, const std::string& v) {
         a.mode = ParseCipherMode(v);
         if (!a.mode) {
             throw BadValue("position, fixed or chained");
         }
     }},
    {'r', "rounds", "R",
     "the round count, 1 to 10 (default: 4), of avalanche's\n"
     "strict avalanche matrix, of every block in patterns\n"
     "--mode fixed, or of differential's walk",
     [](Arguments& a, const std::string& v) {
         a.rounds = static_cast<int>(WholeNumber(v, 1, MaxRoundCount));
     }},
    {0, "ddt", "", "the S-box's difference table and its uniformity",
     [](Arguments& a, const std::string&) { a.ddt = true; }},
    {0, "lat", "", "the S-box's linear table and its largest bias",
     [](Arguments& a, const std::string&) { a.lat = true; }},
    {0, "json", "", "write one JSON object for programs instead of text",
     [](Arguments& a, const std::string&) { a.json = true; }},
    {0, "demo", "",
     "the known text is the desktop program's demonstration\n"
     "text at the end of CIPHER, before 1 to 8 padding spaces\n"
     "(every padding is tried); then CIPHER is the one operand",
     [](Arguments& a, const std::string&) { a.demo = true; }},
    {'o', "offset", "BLOCK", "the block of CIPHER where KNOWN starts (default: 0)",
     [](Arguments& a, const std::string& v) { a.offset = WholeNumber(v, 0, UINT64_MAX); }},
    {0, "at", "BYTE",
     "the byte of CIPHER where KNOWN starts, anywhere in a\n"
     "block (instead of --offset)",
     [](Arguments& a, const std::string& v) { a.at = WholeNumber(v, 0, UINT64_MAX); }},
    {0, "tables", "",
     "read S, P and the round schedule off chosen plaintext\n"
     "(crack --tables CHOSEN CIPHER), without the seed",
     [](Arguments& a, const std::string&) { a.tables = true; }},
    {0, "print-chosen", "",
     "with --tables: write the chosen plaintext to encrypt,\n"
     "to standard output (not a terminal)",
     [](Arguments& a, const std::string&) { a.printChosen = true; }},
    {0, "seeds", "FROM-TO", "search only seeds FROM to TO, both included",
     [](Arguments& a, const std::string& v) { a.seeds = SeedSpan(v); }},
    {0, "positions", "FROM-TO",
     "search only the seeds at positions FROM to TO of the\n"
     "generator's order (default: all, 0-4294967295), the\n"
     "faster order to search",
     [](Arguments& a, const std::string& v) { a.positions = SeedSpan(v); }},
    {0, "part", "K/N",
     "search only part K of N equal parts of those seeds, to\n"
     "spread one search over many runs (K from 1 to N)",
     [](Arguments& a, const std::string& v) { a.part = Part(v); }},
    {0, "write-settings", "FILE",
     "write the key found to FILE, a new settings file (mode\n"
     "0600) that decrypt -s FILE reads; FILE must not exist",
     [](Arguments& a, const std::string& v) { a.writeSettings = FileName(v); }},
};

// Taken by every command and by none.
const Option HelpOption = {'h', "help", "", "show this text and exit",
                           [](Arguments& a, const std::string&) { a.help = true; }};
const Option VersionOption = {'V', "version", "", "show the version and exit",
                              [](Arguments& a, const std::string&) { a.version = true; }};

// Every option a word may name: the table's, then help and version.
std::vector<const Option*> EveryOption() {
    std::vector<const Option*> all;
    for (const Option& o : AllOptions) {
        all.push_back(&o);
    }
    all.push_back(&HelpOption);
    all.push_back(&VersionOption);
    return all;
}

const Option* FindLetter(char letter) {
    for (const Option* o : EveryOption()) {
        if (o->letter == letter) {
            return o;
        }
    }
    return nullptr;
}

// "a, b or c"
std::string NameList(const std::vector<std::string>& names, std::string_view last) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == names.size() ? std::string(last) : ", ") + names[i];
    }
    return list;
}

// The option a long name names, as getopt_long finds it: the one of exactly that name, else
// the one it is the start of; a start of several is ambiguous and names them all.
const Option& FindLongOption(std::string_view name, const std::string& word) {
    std::vector<const Option*> starting;
    for (const Option* o : EveryOption()) {
        if (o->name == name) {
            return *o;
        }
        if (!name.empty() && o->name.starts_with(name)) {
            starting.push_back(o);
        }
    }
    if (starting.size() == 1) {
        return *starting.front();
    }
    if (starting.empty()) {
        throw UsageError("unknown option " + Quoted(word));
    }
    std::vector<std::string> names;
    for (const Option* o : starting) {
        names.push_back("--" + std::string(o->name));
    }
    throw UsageError("option " + Quoted(word) + " is ambiguous: it may be " +
                     NameList(names, " or "));
}

// An option as it stood on the command line: the word that named it as typed (-t, --thr or
// --threads) and its value.
struct Given {
    std::string word;
    const Option* option;
    std::string value;
};

// The option words, as getopt_long reads them: --name, --name=value, --name value, a name cut
// to a prefix, and clusters of letters (-pq, -t4, -pt 4). A value is the next word whatever it
// looks like.
class OptionReader {
  public:
    explicit OptionReader(std::span<const std::string> words) : words_(words) {}

    // Reads the option word at `i` (which starts with '-' and is not "-" or "--"), and its
    // value from the next word if it takes one; returns the index of the last word used.
    std::size_t Read(std::size_t i, std::vector<Given>& given) const {
        const std::string& w = words_[i];
        if (w.starts_with("--")) {
            const std::size_t equals = w.find('=');
            const std::string word = w.substr(0, equals);
            const Option& o = FindLongOption(std::string_view(word).substr(2), word);
            if (o.value.empty()) {
                if (equals != std::string::npos) {
                    throw UsageError("option " + word + " takes no value");
                }
                given.push_back({word, &o, ""});
                return i;
            }
            if (equals != std::string::npos) {
                given.push_back({word, &o, w.substr(equals + 1)});
                return i;
            }
            given.push_back({word, &o, NextValue(i, word)});
            return i + 1;
        }
        for (std::size_t j = 1; j < w.size(); ++j) {
            const std::string word = {'-', w[j]};
            const Option* o = FindLetter(w[j]);
            if (o == nullptr) {
                throw UsageError("unknown option " + Quoted(word));
            }
            if (o->value.empty()) {
                given.push_back({word, o, ""});
                continue;
            }
            if (j + 1 < w.size()) {
                given.push_back({word, o, w.substr(j + 1)});
                return i;
            }
            given.push_back({word, o, NextValue(i, word)});
            return i + 1;
        }
        return i;
    }

  private:
    const std::string& NextValue(std::size_t i, const std::string& word) const {
        if (i + 1 >= words_.size()) {
            throw UsageError("option " + word + " needs a value");
        }
        return words_[i + 1];
    }

    std::span<const std::string> words_;
};

const Command* FindCommand(std::string_view name, std::span<const Command> commands) {
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const Command& c) { return c.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

const Command& KnownCommand(const std::string& name, std::span<const Command> commands) {
    const Command* c = FindCommand(name, commands);
    if (c == nullptr) {
        throw UsageError("unknown command " + Quoted(name));
    }
    return *c;
}

// The operands the command needs, and no more.
void CheckOperands(const Command& c, const std::vector<std::string>& operands) {
    if (operands.size() > c.operands.size()) {
        throw UsageError("extra operand " + Quoted(operands[c.operands.size()]));
    }
    if (operands.size() < c.required) {
        std::vector<std::string> missing(c.operands.begin() + operands.size(),
                                         c.operands.begin() + c.required);
        throw UsageError((missing.size() == 1 ? "missing operand " : "missing operands ") +
                         NameList(missing, " and "));
    }
}

bool Asked(const std::vector<Given>& given, const Option& option) {
    return std::any_of(given.begin(), given.end(),
                       [&](const Given& g) { return g.option == &option; });
}

}  // namespace

std::span<const Option> Options() {
    return AllOptions;
}

const Option* FindOption(std::string_view name) {
    const auto found = std::find_if(std::begin(AllOptions), std::end(AllOptions),
                                    [&](const Option& o) { return o.name == name; });
    return found == std::end(AllOptions) ? nullptr : &*found;
}

std::string Quoted(std::string_view word) {
    constexpr std::size_t Shown = 64;
    std::string quoted(1, '\'');
    if (word.size() <= Shown) {
        quoted.append(word);
        quoted += '\'';
        return quoted;
    }
    std::size_t cut = Shown;
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) {
        --cut;  // not inside a UTF-8 character
    }
    quoted.append(word.substr(0, cut));
    quoted += "...' (";
    quoted += std::to_string(word.size());
    quoted += " bytes)";
    return quoted;
}

OptionOrder OptionOrderFromEnvironment() {
    return std::getenv("POSIXLY_CORRECT") != nullptr ? OptionOrder::BeforeOperands
                                                     : OptionOrder::Anywhere;
}

Arguments ParseArguments(std::span<const std::string> words, std::span<const Command> commands,
                         OptionOrder order) {
    // Stage 1: sort the words into the command, the options and the operands.
    Arguments a;
    std::vector<Given> given;
    const OptionReader reader(words);
    bool optionsEnd = false;  // after "--", every word is an operand, whatever it looks like
    bool helpWord = false;    // "help COMMAND"
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (!optionsEnd && w == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && w.starts_with('-') && w != "-") {
            i = reader.Read(i, given);
        } else if (a.command == nullptr && !helpWord && w == "help" &&
                   FindCommand(w, commands) == nullptr) {
            helpWord = true;
        } else if (a.command == nullptr) {
            a.command = &KnownCommand(w, commands);
        } else {
            a.operands.push_back(w);
            optionsEnd = optionsEnd || order == OptionOrder::BeforeOperands;
        }
    }
    if (helpWord && !a.operands.empty()) {
        throw UsageError("extra operand " + Quoted(a.operands.front()));
    }
    if (helpWord || Asked(given, HelpOption)) {
        a.help = true;
        return a;
    }
    if (Asked(given, VersionOption)) {
        a.version = true;
        return a;
    }

    // Stage 2: each option to a command that takes it.
    if (a.command == nullptr) {
        std::vector<std::string> names;
        for (const Command& c : commands) {
            names.emplace_back(c.name);
        }
        throw UsageError("missing command: " + NameList(names, " or "));
    }
    const Command& c = *a.command;
    for (const Given& g : given) {
        if (std::find(c.options.begin(), c.options.end(), g.option->name) == c.options.end()) {
            throw UsageError(g.word + " cannot be used with " + std::string(c.name));
        }
        a.given.emplace_back(g.option->name, g.value);
        try {
            g.option->store(a, g.value);
        } catch (const BadValue& e) {
            throw UsageError("option " + g.word + " needs " + e.what() +
                             (g.value.empty() ? std::string() : ", not " + Quoted(g.value)));
        }
    }
    CheckOperands(c, a.operands);
    return a;
}

}  // namespace jiami
