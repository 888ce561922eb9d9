// SPDX-License-Identifier: MIT
// Command lines that jiami-cli refuses before touching any file, and --help / --version.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"

namespace jiami::test {
namespace {

using UsageTest = CliTest;

// One refused command line: args are the words after the program name, and each string in named
// has to occur somewhere in standard error. A row with two strings, such as --threads and '0',
// thus pins both the option and the value it was given, but not the wording between them.
struct Refusal {
    std::vector<std::string> args;
    std::vector<std::string> named;  // what the message must name
};

TEST_F(UsageTest, BadCommandLinesExitWithStatus2AndTouchNothing) {
    WriteFile(Path("in"), std::string(16, 'a'));
    const std::vector<Refusal> refusals = {
        {{}, {"missing command"}},
        {{"frobnicate", "in", "out"}, {"unknown command 'frobnicate'"}},
        {{"--frob"}, {"unknown option '--frob'"}},
        {{"encrypt", "--frob", "in", "out"}, {"unknown option '--frob'"}},
        {{"encrypt", "--pad=yes", "in", "out"}, {"option --pad takes no value"}},
        {{"encrypt", "-x", "in", "out"}, {"unknown option '-x'"}},
        {{"encrypt", "in", "out", "--", "--pad"}, {"extra operand '--pad'"}},
        {{"encrypt", "in", "--", "out", "more"}, {"extra operand 'more'"}},
        {{"encrypt"}, {"missing operands IN and OUT"}},
        {{"decrypt", "in"}, {"missing operand OUT"}},
        {{"encrypt", "in", "out", "more"}, {"extra operand 'more'"}},
        {{"demo", "a", "b"}, {"extra operand 'b'"}},
        {{"encrypt", "--threads", "0", "in", "out"}, {"--threads", "'0'"}},
        {{"encrypt", "--threads=-1", "in", "out"}, {"--threads", "'-1'"}},
        {{"encrypt", "--threads", "4x", "in", "out"}, {"--threads", "'4x'"}},
        {{"encrypt", "--threads", "257", "in", "out"}, {"--threads", "'257'"}},
        {{"decrypt", "-t", "0", "in", "out"}, {"option -t needs", "'0'"}},
        {{"encrypt", "in", "out", "--threads"}, {"--threads needs a value"}},
        {{"encrypt", "-t", "--pad", "in", "out"}, {"option -t needs", "'--pad'"}},
        {{"encrypt", "--settings=", "in", "out"}, {"option --settings needs a file name\n"}},
        {{"demo", "-s"}, {"option -s needs a value"}},
        {{"decrypt", "--pad", "in", "out"}, {"--pad", "decrypt"}},
        {{"decrypt", "-p", "in", "out"}, {"-p", "decrypt"}},
        {{"demo", "--force"}, {"--force", "demo"}},
        {{"demo", "--pad"}, {"--pad", "demo"}},
        {{"demo", "--threads", "2"}, {"--threads", "demo"}},
        {{"demo", "-q"}, {"-q", "demo"}},
        // Words before the command count as much as those after it.
        {{"foo", "encrypt", "in", "out"}, {"unknown command 'foo'"}},
        {{"--pad", "decrypt", "in", "out"}, {"--pad cannot be used with decrypt"}},
        {{"-t", "0", "encrypt", "in", "out"}, {"option -t needs", "'0'"}},
        {{"--frob", "encrypt", "in", "out"}, {"unknown option '--frob'"}},
        {{"-s", "encrypt", "in", "out"}, {"unknown command 'in'"}},  // -s took "encrypt"
        {{"-pqx", "encrypt", "in", "out"}, {"unknown option '-x'"}},
        {{"--json", "encrypt", "in", "out"}, {"--json cannot be used with encrypt"}},
        {{"--pad"}, {"missing command"}},
        {{"--quiet=", "encrypt", "in", "out"}, {"option --quiet takes no value"}},
        {{"encrypt", "in", "in"}, {"IN 'in'", "OUT 'in'", "same file"}},
        {{"decrypt", "in", "./in"}, {"IN 'in'", "OUT './in'", "same file"}},
    };
    for (const Refusal& r : refusals) {
        std::string line;
        for (const auto& a : r.args) {
            line += " " + a;
        }
        SCOPED_TRACE("jiami-cli" + line);
        const CliRun run = Run(r.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("jiami-cli: ")) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
        for (const auto& name : r.named) {
            EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
        }
        EXPECT_EQ(Names(), std::vector<std::string>{"in"});
        EXPECT_EQ(ReadFile(Path("in")), std::string(16, 'a'));
    }
}

// A hard link is a second name for one file, so no comparison of paths, even normalised ones, can
// find the two equal. The command has to compare the identity of the files, and for '-' that of
// the already open standard output.
TEST_F(UsageTest, SameFileThroughAHardLinkOrStandardOutputIsRefused) {
    WriteFile(Path("in"), std::string(16, 'a'));
    std::filesystem::create_hard_link(Path("in"), Path("link"));
    const CliRun linked = Run({"encrypt", "in", "link"});
    EXPECT_EQ(linked.status, 2);
    EXPECT_NE(linked.err.find("IN 'in' and OUT 'link' are the same file"), std::string::npos)
        << linked.err;

    // As `jiami-cli encrypt in - >>in` would: standard output is the input file itself.
    const CliRun appended = Run(CliCall{{"encrypt", "in", "-"}, {}, {}, Path("link")});
    EXPECT_EQ(appended.status, 2);
    EXPECT_NE(appended.err.find("same file"), std::string::npos) << appended.err;
    EXPECT_EQ(ReadFile(Path("in")), std::string(16, 'a'));
}

// Every line of every help fits 80 columns.
void ExpectWithin80Columns(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // On a last line without a newline, end is npos and the count is far too large, which
        // substr cuts down to what is left.
        const std::string line = text.substr(start, end - start);
        // size() counts bytes, which equals columns as long as the help text is plain ASCII.
        EXPECT_LE(line.size(), 80u) << line;
        // npos + 1 would wrap round to 0 and start the text again without end, so the last line
        // moves start to the end of the text instead. For "ab\ncd" start goes 0, 3, 5.
        start = end == std::string::npos ? text.size() : end + 1;
    }
}

TEST_F(UsageTest, ProgramHelpShowsEveryCommandItsOptionsExitCodesAndAnExample) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}}) {
        SCOPED_TRACE(args.front());
        const CliRun run = Run(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // The newline in "default: one\n" makes the phrase end its line, so a longer text that
        // merely begins this way does not pass.
        for (const char* part :
             {"jiami-cli encrypt [-p] [-f] [-q] [-t N] [-s FILE] IN OUT",
              "jiami-cli decrypt [-f] [-q] [-t N] [-s FILE] IN OUT",
              "jiami-cli demo [-s FILE] [DIR]", "jiami-cli COMMAND --help", "-p, --pad",
              "-f, --force", "-q, --quiet", "-t, --threads N", "default: one\n",
              "-s, --settings FILE", "jiami.conf", "--version",
              "Exit status: 0 success, 1 an I/O or data error, 2 a usage error", "Examples:"}) {
            EXPECT_NE(run.out.find(part), std::string::npos) << part;
        }
        ExpectWithin80Columns(run.out);
    }
}

// A command's help: its own synopsis and options, not those of the others.
TEST_F(UsageTest, CommandHelpShowsTheCommandsOwnOptions) {
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    // The unwanted strings are cut to fit a synopsis or an entry in the option list: "decrypt ["
    // rejects the other command's synopsis, yet leaves the word decrypt free to appear in a
    // sentence. The decrypt row also lacks OUT, which shows that a request for help is met before
    // missing operands are reported.
    const std::vector<Row> rows = {
        {{"encrypt", "--help"},
         {"Usage: jiami-cli encrypt [-p] [-f] [-q] [-t N] [-s FILE] IN OUT", "--pad", "--force",
          "--quiet", "--threads N", "--settings FILE", "Exit status"},
         {"decrypt [", "demo ["}},
        {{"decrypt", "in", "-h"},
         {"Usage: jiami-cli decrypt [-f] [-q] [-t N] [-s FILE] IN OUT", "bytes left over",
          "--quiet", "--threads N", "--settings FILE", "-f, --force"},
         {"-p, --pad", "encrypt ["}},
        {{"demo", "x", "--help"},
         {"Usage: jiami-cli demo [-s FILE] [DIR]", "zf.txt equals xf.txt", "--settings FILE"},
         {"-p, --pad", "--threads", "--quiet"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front());
        const CliRun run = Run(row.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        for (const auto& part : row.shown) {
            EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
        }
        for (const auto& part : row.notShown) {
            EXPECT_EQ(run.out.find(part), std::string::npos) << part << "\n" << run.out;
        }
        ExpectWithin80Columns(run.out);
    }
}

// A pseudo-terminal of the test's own, in raw mode so that bytes pass unchanged.
class Terminal {
  public:
    Terminal() {
        // The order is fixed: the other end can be opened only after grantpt and unlockpt.
        // O_NOCTTY keeps the pair from becoming the test's controlling terminal, and O_CLOEXEC
        // keeps these descriptors out of the programs the test starts.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(::grantpt(master_), 0);
        EXPECT_EQ(::unlockpt(master_), 0);
        // ptsname returns a buffer that a later call may overwrite, so the name is copied at once.
        name_ = ::ptsname(master_);
        // Held open, so that what the program wrote stays readable after it closed its end.
        follower_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Raw mode switches off echo and the turning of "\n" into "\r\n". Without it, what Shown
        // returns could not be compared byte for byte with ciphertext or with the drawings of the
        // bar.
        termios mode{};
        EXPECT_EQ(::tcgetattr(follower_, &mode), 0);
        ::cfmakeraw(&mode);
        EXPECT_EQ(::tcsetattr(follower_, TCSANOW, &mode), 0);
    }
    ~Terminal() {
        ::close(follower_);
        ::close(master_);
    }
    const std::string& Name() const { return name_; }
    void Resize(unsigned short columns) const {
        // The size belongs to the pair, so setting it through the master is what a program sees
        // when it asks its own end. Set it before starting the program.
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        EXPECT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
    }
    // Lines as the terminal's line editor gives them, where Ctrl-D ends the input.
    void Cooked() const {
        // Only line editing comes back. Echo stays off from the constructor, so typed keys do not
        // turn up in Shown.
        termios mode{};
        EXPECT_EQ(::tcgetattr(follower_, &mode), 0);
        mode.c_lflag |= ICANON;
        EXPECT_EQ(::tcsetattr(follower_, TCSANOW, &mode), 0);
    }
    // Bytes as if typed on the terminal's keyboard.
    void Type(const std::string& keys) const {
        EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // What was written to the terminal so far.
    std::string Shown() const {
        // Reading takes the bytes out of the terminal, so each call returns only what arrived
        // since the one before; keep the result if it is needed twice. The master is made
        // non-blocking first, because a read on a drained terminal whose other end is still open
        // would otherwise wait for ever. Here it returns -1 and ends the loop.
        std::string shown;
        char buffer[4096];
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) {
            shown.append(buffer, static_cast<std::size_t>(n));
        }
        return shown;
    }

  private:
    int master_ = -1;
    int follower_ = -1;
    std::string name_;
};

TEST_F(UsageTest, CiphertextGoesToATerminalOnlyWithForce) {
    const std::string plain(16, 'a');
    WriteFile(Path("in"), plain);
    Terminal terminal;

    // Standard output as '-', and as the descriptor named as OUT.
    for (const char* out : {"-", "/dev/fd/1"}) {
        SCOPED_TRACE(out);
        // The members of a CliCall are the arguments, the text for standard input, a path to use
        // as standard input and a path to use as standard output.
        const CliRun refused = Run(CliCall{{"encrypt", "in", out}, {}, {}, terminal.Name()});
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("terminal"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("-f"), std::string::npos) << refused.err;
        EXPECT_EQ(terminal.Shown(), "");
    }

    for (const char* force : {"-f", "--force"}) {
        EXPECT_EQ(Run(CliCall{{"encrypt", force, "in", "-"}, {}, {}, terminal.Name()}).status, 0);
        EXPECT_EQ(Run(CliCall{{"encrypt", force, "in", "cipher"}}).status, 0);
        // Shown also empties the terminal, so the second turn compares its own output alone.
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing raw ciphertext.
        EXPECT_TRUE(terminal.Shown() == ReadFile(Path("cipher")));
    }
    // Decrypting to a terminal shows the text, as cat would.
    const CliRun shown = Run(CliCall{{"decrypt", "cipher", "-"}, {}, {}, terminal.Name()});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(terminal.Shown(), plain);
}

// Runs jiami-cli with standard error on the terminal and standard input a pipe that brings a
// block, then, more than a second later, another one and the end: long enough for the bar.
// `term` is the child's TERM (nullptr: none).
int RunSlowlyOnATerminal(std::vector<std::string> args, const Terminal& terminal,
                         const char* term = "xterm") {
    // The program's own path goes in as argv[0]. This has to happen before the pointers are
    // collected, since inserting moves the strings and would leave argv pointing at the old
    // places.
    args.insert(args.begin(), JIAMI_CLI);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int in[2];
    if (::pipe(in) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    // The child must close its copy of the pipe's write end, or it would hold its own standard
    // input open and never see the end. TERM is changed after the fork, so the test's environment
    // stays as it was. If execv fails, _exit leaves with 127 without running the test program's
    // exit handlers a second time.
    if (pid == 0) {
        const int err = ::open(terminal.Name().c_str(), O_RDWR | O_NOCTTY);
        ::dup2(in[0], 0);
        ::dup2(err, 2);
        ::close(in[1]);
        if (term != nullptr) {
            ::setenv("TERM", term, 1);
        } else {
            ::unsetenv("TERM");
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    const std::string block(8, 'b');
    bool written = ::write(in[1], block.data(), block.size()) == 8;
    // The bar draws nothing in its first second, so the pause has to be longer than that; the
    // second block then brings an update at about 1.5 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The write stands before `written` in the condition, so the second block is sent whatever the
    // first write gave, while an earlier failure is still remembered.
    written = ::write(in[1], block.data(), block.size()) == 8 && written;
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 covers a block that was not written whole and a child ended by a signal. It can't be
    // mistaken for an exit status, which is never negative.
    return written && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Work longer than a second shows a progress bar on a terminal; --quiet shows none.
TEST_F(UsageTest, QuietShowsNoProgressBar) {
    // This child inherits the test's own environment, where a default settings file might exist.
    // An empty file given with -s takes its place and leaves the built-in key.
    WriteFile(Path("empty.conf"), "");
    const struct {
        std::vector<std::string> args;
        bool shown;
    } cases[] = {
        {{"encrypt", "-s", P("empty.conf"), "-", P("out")}, true},
        {{"encrypt", "-q", "-s", P("empty.conf"), "-", P("out")}, false},
        {{"decrypt", "--quiet", "-s", P("empty.conf"), "-", P("out")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Terminal terminal;
        EXPECT_EQ(RunSlowlyOnATerminal(c.args, terminal), 0);
        EXPECT_EQ(terminal.Shown().empty(), !c.shown) << terminal.Shown();
        // Two blocks of 8 bytes went in, so 16 come out in either direction. The decrypt row is
        // fed plain 'b' bytes, as whole blocks of anything decrypt to something; only the length
        // is checked.
        EXPECT_EQ(ReadFile(Path("out")).size(), 16u);
    }
}

// Without terminal capabilities the bar moves back with "\r" alone; on any terminal it stays
// one column short of the terminal's width, so that it never wraps.
TEST_F(UsageTest, ProgressBarFitsTheTerminalAndUsesNoEscapesWithoutCapabilities) {
    WriteFile(Path("empty.conf"), "");
    // TERM set to "dumb", unset and empty all count as having no capabilities. The narrow rows
    // make the bar cut its line, once with escapes and once without.
    const struct {
        const char* term;
        unsigned short columns;
        bool escapes;
    } cases[] = {{"dumb", 80, false}, {nullptr, 80, false}, {"", 80, false},
                 {"xterm", 80, true}, {"xterm", 12, true},  {"dumb", 10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("TERM=") + (c.term ? c.term : "(unset)") + ", " +
                     std::to_string(c.columns) + " columns");
        Terminal terminal;
        terminal.Resize(c.columns);
        EXPECT_EQ(RunSlowlyOnATerminal({"encrypt", "-s", P("empty.conf"), "-", P("out")}, terminal,
                                       c.term),
                  0);
        const std::string shown = terminal.Shown();
        // Stopping here matters: with nothing drawn, the rows without escapes and the loop below
        // would pass without having checked anything.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.find('\033') != std::string::npos, c.escapes) << shown;
        EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
        // Each drawing starts at the line's start and stays within the width.
        std::size_t start = 0;
        while ((start = shown.find('\r', start)) != std::string::npos) {
            std::size_t end = shown.find('\r', start + 1);
            // A piece runs from one "\r" to the next. For "\r\033[Kabc\r\033[K" the first is
            // "\033[Kabc", which becomes "abc" and counts 3 columns, as the erase sequence takes
            // up none. For the last "\r", end is npos and substr stops at the end of the text.
            std::string drawn = shown.substr(start + 1, end - start - 1);
            if (drawn.starts_with("\033[K")) {
                drawn.erase(0, 3);
            }
            // Strictly less: on 80 columns a drawing has at most 79 characters, because filling
            // the last column can make a terminal wrap.
            EXPECT_LT(drawn.size(), c.columns) << drawn;
            start = start + 1;
        }
    }
}

// Ciphertext is not typed: `decrypt -` refuses a terminal as its input unless forced, as
// compressors do; a file or a pipe is read as ever.
TEST_F(UsageTest, DecryptReadsATerminalOnlyWithForce) {
    Terminal terminal;
    const CliRun refused = Run(CliCall{{"decrypt", "-", "out"}, {}, terminal.Name()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("not read from a terminal; use -f"), std::string::npos)
        << refused.err;
    // The refusal comes before OUT is opened, so not even an empty file is left.
    EXPECT_EQ(Names(), std::vector<std::string>{});

    // Forced, it reads what the terminal brings: here, at once, the end of input.
    terminal.Cooked();
    // Ctrl-D at the start of a line makes the reader's next read return 0 bytes. It is typed after
    // the switch to cooked mode, because in raw mode it would be an ordinary byte, and before Run,
    // which returns only when the program has ended.
    terminal.Type("\x04");
    const CliRun forced = Run(CliCall{{"decrypt", "-f", "-", "out"}, {}, terminal.Name()});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // No bytes at all is a whole number of blocks, so this succeeds with an empty file.
    EXPECT_EQ(ReadFile(Path("out")), "");
    EXPECT_EQ(Run(CliCall{{"decrypt", "-", "piped"}, std::string(8, 'c')}).status, 0);
}

TEST_F(UsageTest, VersionIsTheProjectVersion) {
    const CliRun run = Run({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("jiami-cli ") + JIAMI_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(UsageTest, HelpOnAFullDiskFails) {
    const TempFolder devices;
    if (!MakeDeviceCopy(devices / "full", FullDevice)) {
        GTEST_SKIP() << "device nodes cannot be made here, so there is no full device to write to";
    }
    const CliRun run = Run(CliCall{{"--help"}, {}, {}, devices / "full"});
    // A program that buffers its output may learn of the full disk only when it flushes. Status 0
    // here would mean that the help was lost without a word.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Disk full"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace jiami::test
