// SPDX-License-Identifier: MIT
// jiami-cli: jiami's block cipher on files and pipes, and the desktop session without a window.
// main goes in stages: parse the arguments (cli/arguments.h), reject bad combinations, open the
// files, dispatch. Each command is one row of the table Commands: its name, what it does, its
// operands, the options it takes and the routine that runs it. A new command is a new row.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/block_bits.h"
#include "cipher/cipher.h"
#include "cli/analysis_commands.h"
#include "cli/arguments.h"
#include "cli/crack.h"
#include "cli/cryptanalysis_commands.h"
#include "cli/demo.h"
#include "cli/help.h"
#include "cli/inspect_commands.h"
#include "cli/locale_text.h"
#include "cli/progress.h"
#include "cli/transform.h"
#include "commands/block_rules.h"
#include "commands/block_stream.h"
#include "commands/errors.h"
#include "commands/files.h"
#include "commands/program_start.h"
#include "commands/settings.h"
#include "commands/signals.h"
#include "commands/visible_text.h"

namespace {

using jiami::Arguments;
using jiami::Command;
using jiami::UsageError;

constexpr std::string_view Program = "jiami-cli";

void RunTransform(const Arguments& a);
void RunDemoCommand(const Arguments& a);
void RunTraceCommand(const Arguments& a);
void RunAvalancheCommand(const Arguments& a);
void RunKeyCommand(const Arguments& a);
void RunPatternsCommand(const Arguments& a);
void RunSboxCommand(const Arguments& a);
void RunCompareCommand(const Arguments& a);
void RunMirrorCommand(const Arguments& a);
void RunDifferentialCommand(const Arguments& a);
void RunWeaknessesCommand(const Arguments& a);
void RunCrackCommand(const Arguments& a);

// The commands, in the order of the help. A new command is a row here, its routine declared
// above; its options are named from the table of options (cli/arguments.cpp; a new option: a
// field of Arguments and a row there). Help, usage errors and dispatch follow from the row.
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
     {"pad", "force", "quiet", "threads", "settings"},
     RunTransform,
     {"$ jiami-cli encrypt --pad notes.txt notes.jiami",
      "$ tar c notes | jiami-cli encrypt --pad - notes.tar.jiami"}},
    {"decrypt",
     "decrypt IN into OUT",
     "Decrypts IN into OUT. IN or OUT may be '-' for standard input or output.\n"
     "A regular file at OUT (or a link's target) is replaced only once all of it\n"
     "has been written; after a failure it is left as it was. A device, a FIFO or\n"
     "an open descriptor (/dev/fd/N) is written straight into. An IN that is not\n"
     "a whole number of 8-byte blocks has its whole blocks written, then fails\n"
     "naming the bytes left over. Ciphertext is not read from a terminal (IN as -)\n"
     "unless --force is given.",
     {"IN", "OUT"},
     2,
     {"force", "quiet", "threads", "settings"},
     RunTransform,
     {"$ jiami-cli decrypt notes.jiami notes.txt", "$ jiami-cli decrypt notes.jiami - | less"}},
    {"demo",
     "the desktop session in DIR, without a window",
     "Runs in DIR (default: the drive folder of the settings) what starting the\n"
     "desktop program, one Encrypt and one Decrypt do, writing xf.txt, yf.txt and\n"
     "zf.txt there, prints the text area's final content in the locale's character\n"
     "set, and succeeds only when zf.txt equals xf.txt.",
     {"DIR"},
     0,
     {"settings"},
     RunDemoCommand,
     {"$ jiami-cli demo", "$ jiami-cli demo ~/jiami-session"}},
    {"trace",
     "one block through every round",
     "Runs BLOCK (16 hex digits, byte 0 first; default: xxxxxxxx, the start-up\n"
     "sample) through the cipher with the key of the settings and shows every state:\n"
     "the input, then the block after each substitution and each permutation, as an\n"
     "8x8 bit matrix with its bytes and column values, and for each substitution\n"
     "the unit of the network that fired in each column.",
     {"BLOCK"},
     0,
     {"decrypt", "index", "text", "json", "settings"},
     RunTraceCommand,
     {"$ jiami-cli trace", "$ jiami-cli trace --index 3 0001020304050607",
      "$ jiami-cli trace --decrypt --text abcdefgh"}},
    {"avalanche",
     "how one flipped bit spreads, round by round",
     "Flips one input bit in each of N random blocks (the same blocks in every run)\n"
     "and counts the output bits that change, for 1 to 10 rounds, with the key's\n"
     "tables; then shows how often each output bit flips for each flipped input bit\n"
     "(the strict avalanche criterion) at R rounds.",
     {},
     0,
     {"samples", "rounds", "threads", "json", "settings"},
     RunAvalancheCommand,
     {"$ jiami-cli avalanche", "$ jiami-cli avalanche --samples 10000 --rounds 2 --json"}},
    {"key",
     "facts about the key's tables",
     "Shows the byte values that the S-box of the settings' key maps to themselves,\n"
     "the bits its permutation leaves in place and its cycles, and the round count of\n"
     "each block index mod 7. The seed itself is never shown.",
     {},
     0,
     {"json", "settings"},
     RunKeyCommand,
     {"$ jiami-cli key", "$ jiami-cli key --settings other.conf --json"}},
    {"patterns",
     "repeated blocks in FILE",
     "Counts the 8-byte blocks of FILE ('-' for standard input) that repeat an\n"
     "earlier block, and how far apart they are. Equal plaintext blocks a multiple of\n"
     "7 blocks apart encrypt to equal blocks: the ciphertext shows them. Beyond\n"
     "32 MiB it keeps 16 bytes per block in temporary files in $TMPDIR (else /tmp):\n"
     "free space of twice FILE's size. They have no name and no other user can read\n"
     "them; it stops with \"Disk full\" before their file system has less than 5%\n"
     "free, so that an endless FILE never fills it. With --mode, FILE is plaintext:\n"
     "its whole blocks are encrypted in that mode with the settings' key, and the\n"
     "repeats of both are counted (in twice that space, one record for each).",
     {"FILE"},
     1,
     {"mode", "rounds", "threads", "json", "settings"},
     RunPatternsCommand,
     {"$ jiami-cli patterns yf.txt", "$ jiami-cli patterns --mode chained --json notes.txt"}},
    {"sbox",
     "the key's S-box and bit permutation",
     "Shows the S-box of the settings' key and its inverse as 16x16 tables (row and\n"
     "column the value's two hex digits), the bit permutation both ways (output bit\n"
     "j takes input bit permutation[j]) and the S-box's fixed points. With --ddt,\n"
     "its difference table instead (ddt[a][b]: the x with S(x) xor S(x xor a) = b)\n"
     "and its differential uniformity; with --lat, its linear table (lat[a][b]: the\n"
     "x with parity(a & x) = parity(b & S(x)), less 128) and its largest bias; each\n"
     "beside the same figure over 1000 random permutations and 1000 other keys'\n"
     "S-boxes (the whole tables with --json). The seed itself is never shown.",
     {},
     0,
     {"ddt", "lat", "json", "settings"},
     RunSboxCommand,
     {"$ jiami-cli sbox", "$ jiami-cli sbox --json", "$ jiami-cli sbox --ddt --lat"}},
    {"compare",
     "two blocks traced side by side",
     "Traces BLOCK and BLOCK2 (16 hex digits each, byte 0 first; BLOCK2 defaults to\n"
     "BLOCK) together, BLOCK2 at its own index and under its own key if asked, and\n"
     "shows at every step both states, their XOR and the number of bits that\n"
     "differ. Where the round counts differ, the shorter trace stands at its result.",
     {"BLOCK", "BLOCK2"},
     1,
     {"decrypt", "index", "index2", "settings2", "json", "settings"},
     RunCompareCommand,
     {"$ jiami-cli compare 0001020304050607 0001020304050606",
      "$ jiami-cli compare --index2 7 0001020304050607"}},
    {"mirror",
     "encryption and decryption, step against step",
     "Encrypts BLOCK (16 hex digits, byte 0 first; default: xxxxxxxx) and decrypts\n"
     "the ciphertext again, and shows each encryption state beside the decryption\n"
     "state equal to it: decryption runs the inverse steps in the reverse order, and\n"
     "each of its steps undoes one step of the encryption.",
     {"BLOCK"},
     0,
     {"index", "text", "json", "settings"},
     RunMirrorCommand,
     {"$ jiami-cli mirror", "$ jiami-cli mirror --index 2 --text jiami"}},
    {"differential",
     "a difference followed through the rounds",
     "Follows DIFF, an input difference (16 hex digits, byte 0 first, the XOR of two\n"
     "blocks; default: the single-column difference likeliest to pass the S-box)\n"
     "through R rounds of the settings' key: each column's difference before and\n"
     "after S with its count in the difference table, through P to the next round,\n"
     "the likeliest trail a search finds and its probability per round count. Then\n"
     "encrypts N pairs of random blocks (the same in every run) with 1 to R rounds\n"
     "and shows the share that follow the trail, measured against predicted.",
     {"DIFF"},
     0,
     {"rounds", "samples", "json", "settings"},
     RunDifferentialCommand,
     {"$ jiami-cli differential", "$ jiami-cli differential --rounds 3 0100000000000000"}},
    {"weaknesses",
     "why the cipher falls, with the key's figures",
     "Shows each weakness of the cipher with its figure for the settings' key: the\n"
     "blocks of one round (a bare substitution; with S[00] = 00 a run of spaces or\n"
     "NULs passes unchanged), no key mixing (the invariant block, the fixed bits),\n"
     "why position-dependent round counts do not help (each is the start of ten),\n"
     "and the S-box's quality against random permutations.",
     {},
     0,
     {"json", "settings"},
     RunWeaknessesCommand,
     {"$ jiami-cli weaknesses", "$ jiami-cli weaknesses --json"}},
    {"crack",
     "find the key of CIPHER from known plaintext",
     "Searches the seeds for every key that turns the known plaintext into CIPHER,\n"
     "and prints it: the seed, and the round schedule with each digit that a known\n"
     "block decides (? for one none does). KNOWN is plaintext from block BLOCK of\n"
     "CIPHER on (its first 4096 bytes are used; 8 at least); with --demo the known\n"
     "plaintext is the desktop program's demonstration text at CIPHER's end, as in\n"
     "any yf.txt it wrote; --at BYTE places KNOWN at any byte. With --text CIPHER\n"
     "nothing of the plaintext is known but that it is text (GBK, UTF-8 or ASCII):\n"
     "each seed is scored on how its decryption reads, and the best keys are\n"
     "ranked. With --tables, no seed is searched: --print-chosen writes chosen\n"
     "plaintext for jiami-cli encrypt (it holds every byte value, which the window\n"
     "cannot take), and --tables CHOSEN CIPHER reads the S-box, the bit permutation\n"
     "and the schedule off it and its ciphertext, which needs a class of one round\n"
     "and one of two. Ctrl-C stops a search and prints the command that searches\n"
     "the rest. Exit status 0 when a key fits (or the tables were read whole), 1\n"
     "when none does. The key is not read from the settings; what crack prints is\n"
     "what it found in the files given.",
     {"KNOWN", "CIPHER"},
     0,
     {"demo", "offset", "seeds", "positions", "part", "write-settings", "json", "quiet", "threads",
      "at", "text", "tables", "print-chosen"},
     RunCrackCommand,
     {"$ jiami-cli crack --demo yf.txt", "$ jiami-cli crack --offset 4 known.txt cipher.bin",
      "$ jiami-cli crack --part 1/4 --write-settings found.conf --demo yf.txt",
      "$ jiami-cli crack --text yf.txt", "$ jiami-cli crack --tables --print-chosen > chosen.bin",
      "$ jiami-cli crack --tables chosen.bin chosen.yf"},
     {"--demo CIPHER", "KNOWN CIPHER", "--text CIPHER", "--tables --print-chosen",
      "--tables CHOSEN CIPHER"}},
};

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

// Nor is it typed: `decrypt -` on a terminal would wait for keys that are not ciphertext.
void RejectTerminalInput(const Arguments& a) {
    if (a.command->name == "decrypt" && a.operands[0] == "-" && !a.force &&
        ::isatty(STDIN_FILENO) == 1) {
        throw UsageError("ciphertext not read from a terminal; use -f to force it");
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
    RejectTerminalInput(a);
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
    if (encrypt && !a.pad && size && jiami::TrailingBytes(*size) != 0) {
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
        *total = jiami::PaddedLength(*total);
    }
    jiami::ProgressBar bar(
        total, a.quiet ? jiami::ProgressBar::Sink{} : jiami::ProgressBar::StandardErrorSink(),
        jiami::ProgressBar::Clock::now, jiami::ProgressBar::StandardErrorScreen());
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

// --threads, else one per processor this process may use (its affinity, as taskset sets it).
unsigned Threads(const Arguments& a) {
    return a.threads != 0 ? a.threads : jiami::UsableProcessors();
}

jiami::OutputFormat Format(const Arguments& a) {
    return a.json ? jiami::OutputFormat::Json : jiami::OutputFormat::Text;
}

// The tables of the settings' key; nothing else of the settings is shown.
std::shared_ptr<const jiami::KeyTables> SettingsKey(const Arguments& a) {
    return jiami::BuildKeyTables(LoadSettings(a).key);
}

// The block of trace and mirror: BLOCK in hex, --text in the locale's character set, or the
// start-up sample.
jiami::Block TracedBlock(const Arguments& a) {
    try {
        std::optional<std::string> text;
        if (a.text) {
            text = jiami::CommandLineToGbk(*a.text);
        }
        return jiami::TraceInput(
            a.operands.empty() ? std::nullopt : std::optional<std::string>(a.operands[0]), text);
    } catch (const jiami::EncodingError& e) {
        throw UsageError(std::string("--text: ") + e.what());
    }
}

void RunTraceCommand(const Arguments& a) {
    const jiami::Block block = TracedBlock(a);
    const auto key = SettingsKey(a);
    const jiami::BlockTrace trace = jiami::TraceBlock(
        *key, block, a.index,
        a.decrypt ? jiami::TraceDirection::Decrypt : jiami::TraceDirection::Encrypt);
    jiami::StandardOutput out;
    jiami::WriteTerminalText(out, jiami::RenderTrace(trace, Format(a)));
}

void RunAvalancheCommand(const Arguments& a) {
    const auto key = SettingsKey(a);
    jiami::AvalancheOptions options;
    options.samples = a.samples;
    options.sacRounds = a.rounds.value_or(jiami::DefaultRounds);
    options.threads = Threads(a);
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
    if (a.rounds && a.mode != jiami::CipherMode::Fixed) {
        throw UsageError("--rounds needs --mode fixed");
    }
    const auto key = SettingsKey(a);  // a settings file named must still be sound
    const std::string& name = a.operands[0];
    jiami::InputFile in = name == "-" ? jiami::InputFile::StandardInput() : jiami::InputFile(name);
    jiami::StandardOutput out;
    if (a.mode) {
        const jiami::ModePatterns patterns =
            jiami::ReadModePatterns(in, key, *a.mode, a.rounds.value_or(jiami::DefaultRounds),
                                    jiami::PatternsTemporaryFiles(), Threads(a));
        out.Write(jiami::RenderModePatterns(patterns, Format(a)));
        return;
    }
    const jiami::BlockPatterns patterns =
        jiami::ReadBlockPatterns(in, jiami::PatternsTemporaryFiles(), Threads(a));
    out.Write(jiami::RenderBlockPatterns(patterns, Format(a)));
}

void RunSboxCommand(const Arguments& a) {
    const auto key = SettingsKey(a);
    jiami::StandardOutput out;
    if (a.ddt || a.lat) {
        out.Write(
            jiami::RenderSboxTables(jiami::KeyByteSubstitution(*key), a.ddt, a.lat, Format(a)));
        return;
    }
    out.Write(jiami::RenderKeyTables(jiami::ReadKeyTableListing(*key), Format(a)));
}

void RunWeaknessesCommand(const Arguments& a) {
    const auto key = SettingsKey(a);
    jiami::StandardOutput out;
    out.Write(jiami::RenderWeaknesses(jiami::MeasureWeaknesses(*key), Format(a)));
}

void RunDifferentialCommand(const Arguments& a) {
    constexpr std::uint64_t MaxPairs = std::uint64_t{1} << 24;
    if (a.samples > MaxPairs) {
        throw UsageError("differential encrypts at most " + std::to_string(MaxPairs) +
                         " pairs (--samples)");
    }
    std::optional<std::uint64_t> difference;
    if (!a.operands.empty()) {
        const std::optional<jiami::Block> block = jiami::ParseBlockHex(a.operands[0]);
        if (!block || jiami::BlockWord(*block) == 0) {
            throw UsageError("DIFF must be 16 hex digits (byte 0 first), not all 0, not " +
                             jiami::Quoted(a.operands[0]));
        }
        difference = jiami::BlockWord(*block);
    }
    const auto key = SettingsKey(a);
    if (!difference) {
        difference = jiami::LikeliestColumnDifference(
            jiami::DifferenceTable(jiami::KeyByteSubstitution(*key)));
    }
    const jiami::DifferentialWalk walk = jiami::WalkDifference(
        *key, *difference, a.rounds.value_or(jiami::DefaultRounds), a.samples);
    jiami::StandardOutput out;
    out.Write(jiami::RenderDifferentialWalk(walk, Format(a)));
}

jiami::Block CompareInput(const std::string& hex, const char* name) {
    if (const std::optional<jiami::Block> block = jiami::ParseBlockHex(hex)) {
        return *block;
    }
    throw UsageError(std::string(name) + " must be 16 hex digits (byte 0 first), not " +
                     jiami::Quoted(hex));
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

void RunMirrorCommand(const Arguments& a) {
    const jiami::Block block = TracedBlock(a);
    const auto key = SettingsKey(a);
    jiami::StandardOutput out;
    out.Write(jiami::RenderMirror(jiami::MirrorTrace(*key, block, a.index), Format(a)));
}

void RunCrackCommand(const Arguments& a) {
    jiami::StandardOutput out;
    jiami::RunCrack(a, out);
}

void Print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// `jiami-cli: <file>: <reason>`, or `jiami-cli: <reason>` when there is no file; a message in
// the desktop program's own quoted form names its file already and stands as it is.
void PrintError(const jiami::Error& e) {
    std::string line(Program);
    const std::string path = e.Path().string();
    if (e.Naming() == jiami::FileInMessage::Quoted) {
        line += std::string(": ") + e.what();
    } else {
        if (!path.empty() || dynamic_cast<const jiami::IoError*>(&e)) {
            line +=
                ": " + (path.empty() ? std::string("''") : path);  // a file named '' is shown so
        }
        line += ": " + e.Reason();
    }
    // Control characters in a name reach the terminal quoted, never as they are.
    Print(stderr, jiami::VisibleMessage(line, path) + "\n");
}

// The command's routine, or the help or version asked for.
int Dispatch(const Arguments& a) {
    if (a.help) {
        jiami::StandardOutput out;
        out.Write(a.command ? jiami::CommandHelp(*a.command) : jiami::ProgramHelp(Commands));
        return 0;
    }
    if (a.version) {
        jiami::StandardOutput out;
        out.Write(std::string(Program) + " " + JIAMI_VERSION + "\n");
        return 0;
    }
    a.command->run(a);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    jiami::StartProgram();
    // The terminal's character set only: numbers and messages stay as the C locale writes them.
    std::setlocale(LC_CTYPE, "");
    try {
        const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
        return Dispatch(
            jiami::ParseArguments(words, Commands, jiami::OptionOrderFromEnvironment()));
    } catch (const UsageError& e) {
        Print(stderr, std::string(Program) + ": " + jiami::VisibleMessage(e.what()) + "\nTry '" +
                          std::string(Program) + " --help' for more information.\n");
        return 2;
    } catch (const jiami::Error& e) {
        PrintError(e);
        return 1;
    } catch (const std::bad_alloc&) {
        Print(stderr, std::string(Program) + ": Out of memory\n");
        return 1;
    } catch (const std::exception& e) {
        Print(stderr, std::string(Program) + ": " + jiami::VisibleMessage(e.what()) + "\n");
        return 1;
    }
}
