// jiami-cli: jiami's block cipher on files and pipes, and the desktop session without a window.
// main goes in stages: parse the arguments, reject bad combinations, open the files, dispatch.
#include <sys/stat.h>
#include <unistd.h>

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

#include "cipher/cipher.h"
#include "cli/demo.h"
#include "cli/progress.h"
#include "cli/transform.h"
#include "commands/block_stream.h"
#include "commands/errors.h"
#include "commands/files.h"
#include "commands/settings.h"
#include "commands/signals.h"

namespace {

constexpr std::string_view Usage = R"(Usage:
  jiami-cli encrypt [--pad] [--threads N] [--settings FILE] IN OUT
  jiami-cli decrypt [--threads N] [--settings FILE] IN OUT
  jiami-cli demo [--settings FILE] [DIR]
  jiami-cli --help | --version

encrypt and decrypt run IN through jiami's 64-bit block cipher into OUT: whole 8-byte blocks,
each with its block index, no header, exactly as the desktop program's Encrypt and Decrypt.
IN or OUT may be '-' for standard input or output. OUT is replaced only once all of it has
been written; after a failure it is left as it was. An IN that is not a whole number of
8-byte blocks is refused by encrypt unless --pad is given; decrypt writes its whole blocks,
then fails naming the bytes left over.

demo runs in DIR what starting the desktop program, one Encrypt and one Decrypt do (writing
xf.txt, yf.txt and zf.txt there), prints the text area's final content, and succeeds only when
zf.txt equals xf.txt.

Options:
  --pad            append 1 to 8 spaces to IN to make whole blocks (8 when it already is), as
                   the desktop program's Encrypt pads xf.txt (default: refuse such an IN)
  --threads N      transform on N threads, 1 to 256 (default: one per core);
                   reading and writing go on beside them
  --settings FILE  the settings file with the key and the drive folder
                   (default: $XDG_CONFIG_HOME/jiami/jiami.conf, or ~/.config/jiami/jiami.conf;
                   a missing file means the built-in key and the current folder)
  --help           show this text and exit
  --version        show the version and exit

The key is read from the settings file only, never from the command line.

Exit status: 0 success, 1 an I/O or data error, 2 a usage error.

Example:
  jiami-cli encrypt --pad notes.txt notes.jiami && jiami-cli decrypt notes.jiami notes.out
)";

constexpr std::string_view Program = "jiami-cli";
constexpr unsigned MaxThreads = 256;

// A command line that asks for something jiami-cli does not do: exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Command { Help, Version, Encrypt, Decrypt, Demo };

struct Arguments {
    Command command = Command::Help;
    std::string commandName;
    bool pad = false;
    std::optional<unsigned> threads;
    std::optional<std::filesystem::path> settings;
    std::vector<std::string> operands;
};

unsigned ParseThreads(std::string_view text) {
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size() || n < 1 || n > MaxThreads) {
        throw UsageError("--threads needs a whole number from 1 to " + std::to_string(MaxThreads) +
                         ", not '" + std::string(text) + "'");
    }
    return n;
}

// Stage 1: what the command line says, options and operands in any order.
Arguments Parse(const std::vector<std::string_view>& args) {
    Arguments parsed;
    if (args.empty()) {
        throw UsageError("missing command: encrypt, decrypt or demo");
    }
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h") {
        return parsed;
    }
    if (first == "--version") {
        parsed.command = Command::Version;
        return parsed;
    }
    if (first == "encrypt") {
        parsed.command = Command::Encrypt;
    } else if (first == "decrypt") {
        parsed.command = Command::Decrypt;
    } else if (first == "demo") {
        parsed.command = Command::Demo;
    } else if (first.starts_with("-")) {
        throw UsageError("unknown option '" + std::string(first) + "'");
    } else {
        throw UsageError("unknown command '" + std::string(first) + "'");
    }
    parsed.commandName = first;

    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            parsed.operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            parsed.command = Command::Help;
            return parsed;
        }
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        auto value = [&]() -> std::string_view {
            if (equals != std::string_view::npos) {
                return arg.substr(equals + 1);
            }
            if (i + 1 == args.size()) {
                throw UsageError("option " + std::string(name) + " needs a value");
            }
            return args[++i];
        };
        if (name == "--pad" && equals == std::string_view::npos) {
            parsed.pad = true;
        } else if (name == "--threads") {
            parsed.threads = ParseThreads(value());
        } else if (name == "--settings") {
            const std::string_view file = value();
            if (file.empty()) {
                throw UsageError("option --settings needs a file name");
            }
            parsed.settings = std::filesystem::path(file);
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    return parsed;
}

// Stage 2: options that do not belong to the command, and the operands it needs.
void RejectBadCombinations(const Arguments& a) {
    if (a.command == Command::Help || a.command == Command::Version) {
        return;
    }
    if (a.pad && a.command != Command::Encrypt) {
        throw UsageError("--pad cannot be used with " + a.commandName + ", only with encrypt");
    }
    if (a.threads && a.command == Command::Demo) {
        throw UsageError("--threads cannot be used with demo");
    }
    const std::size_t most = a.command == Command::Demo ? 1 : 2;
    if (a.operands.size() > most) {
        throw UsageError("extra operand '" + a.operands[most] + "'");
    }
    if (a.command != Command::Demo && a.operands.size() < 2) {
        throw UsageError(a.operands.empty() ? "missing operands IN and OUT"
                                            : "missing operand OUT");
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

void RejectSameFile(const Arguments& a) {
    const std::string& in = a.operands[0];
    const std::string& out = a.operands[1];
    if (in != "-" && SameRegularFile(in, out)) {
        throw UsageError("IN '" + in + "' and OUT '" +
                         (out == "-" ? "-' (standard output)" : out + "'") + " are the same file");
    }
}

jiami::Settings LoadSettings(const Arguments& a) {
    return jiami::ReadSettings(a.settings ? *a.settings : jiami::DefaultSettingsPath());
}

// Stages 3 and 4 for encrypt and decrypt: open IN, refuse what cannot be encrypted before
// anything is written, open OUT, transform, and commit OUT only when it is complete.
void RunTransform(const Arguments& a) {
    RejectSameFile(a);
    const jiami::Settings settings = LoadSettings(a);
    jiami::BuildCipherTables(settings.key);

    const std::string& inName = a.operands[0];
    const std::string& outName = a.operands[1];
    jiami::InputFile in =
        inName == "-" ? jiami::InputFile::StandardInput() : jiami::InputFile(inName);
    const std::optional<std::uint64_t> size = in.RegularFileSize();
    const bool encrypt = a.command == Command::Encrypt;
    if (encrypt && !a.pad && size && *size % jiami::BlockSize != 0) {
        throw jiami::DataError(jiami::NotWholeBlocksMessage(*size), in.Path());
    }

    std::unique_ptr<jiami::Output> file;
    jiami::StandardOutput standardOutput;
    if (outName != "-") {
        file = jiami::OpenOutput(outName);
    }
    jiami::Writer& out = file ? static_cast<jiami::Writer&>(*file) : standardOutput;

    std::optional<std::uint64_t> total = size;
    if (total && encrypt && a.pad) {
        *total += jiami::BlockSize - *total % jiami::BlockSize;
    }
    jiami::ProgressBar bar(total, jiami::ProgressBar::StandardErrorSink());
    jiami::StreamOptions options = jiami::BoundedStreamOptions(a.threads.value_or(0));
    options.progress = [&bar](std::uint64_t done) { bar.Update(done); };

    if (encrypt) {
        jiami::EncryptStream(in, out, a.pad, options);
        bar.Erase();
        if (file) {
            file->Commit();
        }
        return;
    }
    const std::size_t trailing = jiami::DecryptStream(in, out, options);
    bar.Erase();
    if (file) {
        file->Commit();
    }
    if (trailing != 0) {
        jiami::RaiseTrailingBytes(in, trailing);
    }
}

void RunDemoCommand(const Arguments& a) {
    const jiami::Settings settings = LoadSettings(a);
    const std::filesystem::path drive =
        a.operands.empty() ? jiami::DriveFolder(settings) : std::filesystem::path(a.operands[0]);
    jiami::StandardOutput out;
    jiami::RunDemo(drive, settings.key, out);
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

int Dispatch(const Arguments& a) {
    switch (a.command) {
        case Command::Help: {
            jiami::StandardOutput out;
            out.Write(Usage);
            return 0;
        }
        case Command::Version: {
            jiami::StandardOutput out;
            out.Write(std::string(Program) + " " + JIAMI_VERSION + "\n");
            return 0;
        }
        case Command::Encrypt:
        case Command::Decrypt:
            RunTransform(a);
            return 0;
        case Command::Demo:
            RunDemoCommand(a);
            return 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    jiami::HandleTerminationSignals();
    try {
        const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        const Arguments arguments = Parse(args);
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
