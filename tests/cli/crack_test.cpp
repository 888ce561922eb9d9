// SPDX-License-Identifier: MIT
// jiami-cli crack run as a child: planted keys found again from the window's yf.txt and from
// known fragments, each searched over a few hundred seeds around the planted one; the parts of
// a search together equal the whole; the settings it writes; refusals; Ctrl-C.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/seed_tables.h"
#include "cli_runner.h"
#include "commands/commands.h"
#include "commands/text_buffer.h"
#include "json_value.h"

namespace jiami::test {
namespace {

class CrackTest : public CliTest {
  protected:
    // A settings file with the key.
    std::string KeyFile(const std::string& name, std::uint32_t seed, const std::string& schedule) {
        WriteFile(Path(name),
                  "[cipher]\nseed=" + std::to_string(seed) + "\nroundSchedule=" + schedule + "\n");
        return P(name);
    }

    // The seeds FROM-TO around `seed`, and how many they are.
    static std::pair<std::string, double> Around(std::uint32_t seed, std::uint32_t width = 150) {
        const std::uint64_t from = seed > width ? seed - width : 0;
        const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t{seed} + width, 4294967295u);
        return {std::to_string(from) + "-" + std::to_string(to),
                static_cast<double>(to - from + 1)};
    }
    static std::string Seeds(std::uint32_t seed) { return Around(seed).first; }

    Json Parsed(const CliRun& run, int status = 0) {
        EXPECT_EQ(run.status, status) << run.err;
        std::optional<Json> json = JsonReader::Parse(run.out);
        EXPECT_TRUE(json) << run.out;
        return json.value_or(Json{});
    }
};

// What the window writes: the typed text, the demonstration text, 1 to 8 spaces, encrypted.
struct WindowText {
    std::string name;
    std::string typed;
    std::uint32_t seed;
    std::string schedule;
};

TEST_F(CrackTest, DemoFindsTheKeyOfAnyYfTxtTheWindowWrote) {
    std::vector<WindowText> rows = {
        {"the start-up sample", "xxxxxxxx", 0u, "3141592"},
        {"an empty text", "", 2654435761u, "0000000"},
        {"a text ending in a line break", "notes\r\n", 4294967295u, "9990999"},
    };
    // A text of each length mod 8, so that every padding from 1 to 8 comes up.
    for (std::size_t n = 1; n <= 8; ++n) {
        rows.push_back({"typed text of " + std::to_string(n) + " bytes",
                        std::string(n, static_cast<char>('a' + n)), 17u * static_cast<unsigned>(n),
                        "12" + std::to_string(n % 10) + "0" + std::to_string(9 - n % 10) + "55"});
    }
    std::set<std::size_t> paddings;
    for (const WindowText& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path drive = Path(row.name);
        std::filesystem::create_directory(drive);
        CipherKey key{row.seed, {}};
        for (std::size_t i = 0; i < 7; ++i) {
            key.RoundSchedule[i] = row.schedule[i] - '0';
        }
        TextBuffer text;
        text.SetText(row.typed);
        EncryptCommand(text, drive, *BuildKeyTables(key));
        const std::string xf = ReadFile(drive / "xf.txt");
        paddings.insert(xf.size() - 1 - xf.find_last_not_of(' '));

        const std::string yf = (drive / "yf.txt").string();
        const Json found =
            Parsed(Run({"crack", "--demo", "--json", "--seeds", Seeds(row.seed), yf}));
        EXPECT_TRUE(found["found"].boolean);
        EXPECT_EQ(found["seed"].number, row.seed);
        EXPECT_EQ(found["schedule"].string, row.schedule);
        ASSERT_EQ(found["candidates"].array.size(), 1u);
        EXPECT_EQ(found["candidates"][0]["seed"].number, row.seed);
        EXPECT_EQ(found["candidates"][0]["schedule"].string, row.schedule);
        EXPECT_EQ(found["seedsSearched"].number, Around(row.seed).second);
        EXPECT_TRUE(found["verified"].boolean);
        EXPECT_TRUE(found.Has("seconds"));
    }
    // Every padding from 1 to 8 was among them.
    EXPECT_EQ(paddings, (std::set<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(CrackTest, TextReportNamesTheKeyTheSeedsAndTheCheck) {
    const std::string key = KeyFile("key.conf", 123456789u, "3141592");
    WriteFile(Path("plain"), RandomBytes(160, 7));
    ASSERT_EQ(Run({"encrypt", "-s", key, "plain", "cipher"}).status, 0);
    const CliRun run = Run({"crack", "--seeds", Seeds(123456789u), "plain", "cipher"});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* part :
         {"key found: seed 123456789, schedule 3141592\n",
          "seeds searched: 301 of 301 (seeds 123456639 to 123456939) in ", " seeds/s on ",
          "verified: the key turns CIPHER into the known text\n"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
    EXPECT_EQ(run.err, "");

    // A range of positions in the generator's order, named as such: the seed at position 4100
    // found there, and the one above not.
    const CliRun byPosition = Run({"crack", "--positions", "4000-4300", "plain", "cipher"});
    const std::string planted = KeyFile("planted.conf", SeedAtPosition(4100), "3141592");
    ASSERT_EQ(Run({"encrypt", "-s", planted, "plain", "cipher2"}).status, 0);
    const CliRun found = Run({"crack", "--positions", "4000-4300", "plain", "cipher2"});
    EXPECT_EQ(found.status, 0) << found.err;
    for (const std::string& part :
         {"key found: seed " + std::to_string(SeedAtPosition(4100)) + ", schedule 3141592\n",
          std::string("seeds searched: 301 of 301 (the seeds at positions 4000 to 4300 of the "
                      "generator's order) in ")}) {
        EXPECT_NE(found.out.find(part), std::string::npos) << part << "\n" << found.out;
    }
    // Not there: the message names the positions.
    EXPECT_EQ(byPosition.status, 1);
    EXPECT_NE(byPosition.err.find("no key fits the known text in the seeds at positions 4000 to "
                                  "4300 of the generator's order"),
              std::string::npos)
        << byPosition.err;
}

// Fragments: at an offset, covering fewer than seven classes (the others unknown), parts of
// blocks at either end deciding their digits too; a wrong text fits no key.
TEST_F(CrackTest, KnownFragmentsGiveTheDigitsTheyCover) {
    const std::uint32_t seed = 987654321u;
    const std::string key = KeyFile("key.conf", seed, "0123450");
    const std::string plain = RandomBytes(8 * 30, 11);
    WriteFile(Path("plain"), plain);
    ASSERT_EQ(Run({"encrypt", "-s", key, "plain", "cipher"}).status, 0);
    struct Fragment {
        std::string name;
        std::string known;
        std::string offset;  // the block where it starts
        std::string schedule;
    };
    const std::vector<Fragment> fragments = {
        {"the whole plaintext", plain, "0", "0123450"},
        {"three blocks at block 10", plain.substr(80, 24), "10", "???345?"},
        {"one block at block 29, the last", plain.substr(232, 8), "29", "?1?????"},
        {"past the end of CIPHER, cut there", plain.substr(224, 16) + "beyond the end", "28",
         "01?????"},
        {"ending inside a block", plain.substr(8 * 4, 8 * 3 + 5), "4", "0???450"},
    };
    for (const Fragment& f : fragments) {
        SCOPED_TRACE(f.name);
        WriteFile(Path("known"), f.known);
        const Json found = Parsed(Run(
            {"crack", "--json", "--offset", f.offset, "--seeds", Seeds(seed), "known", "cipher"}));
        EXPECT_EQ(found["seed"].number, seed);
        EXPECT_EQ(found["schedule"].string, f.schedule);
        EXPECT_TRUE(found["verified"].boolean);
    }

    WriteFile(Path("wrong"), RandomBytes(64, 12));
    const CliRun wrong = Run({"crack", "--json", "--seeds", Seeds(seed), "wrong", "cipher"});
    const Json none = Parsed(wrong, 1);
    EXPECT_FALSE(none["found"].boolean);
    EXPECT_EQ(none["candidates"].array.size(), 0u);
    EXPECT_EQ(none["seedsSearched"].number, 301);
    EXPECT_NE(wrong.err.find("no key fits the known text"), std::string::npos) << wrong.err;
}

// The parts of a search, each its own run as a scheduler would start them, together find
// what the whole search finds, and search every seed once: of seeds by value and of positions
// in the generator's order.
TEST_F(CrackTest, PartsTogetherEqualTheWholeSearch) {
    const std::string plain = RandomBytes(8 * 7, 13);
    WriteFile(Path("plain"), plain);
    struct Row {
        std::string option;
        std::uint32_t seed;  // planted at 1000 in the range's order
    };
    for (const Row& row : {Row{"--seeds", 1000u}, Row{"--positions", SeedAtPosition(1000)}}) {
        SCOPED_TRACE(row.option);
        ASSERT_EQ(
            Run({"encrypt", "-s", KeyFile("a.conf", row.seed, "5555555"), "plain", "a"}).status, 0);
        const std::string range = "900-1099";
        const Json whole = Parsed(Run({"crack", "--json", row.option, range, "plain", "a"}));
        ASSERT_EQ(whole["candidates"].array.size(), 1u);
        EXPECT_EQ(whole["seed"].number, row.seed);
        double searched = 0;
        std::vector<double> seeds;
        for (int k = 1; k <= 4; ++k) {
            const std::string part = std::to_string(k) + "/4";
            SCOPED_TRACE(part);
            const CliRun run =
                Run({"crack", "--json", row.option, range, "--part", part, "plain", "a"});
            const Json j = Parsed(run, run.status == 0 ? 0 : 1);
            searched += j["seedsSearched"].number;
            for (const Json& c : j["candidates"].array) {
                seeds.push_back(c["seed"].number);
                EXPECT_EQ(c["schedule"].string, "5555555");
            }
        }
        EXPECT_EQ(searched, 200);
        EXPECT_EQ(seeds, std::vector<double>{whole["seed"].number});
    }
}

// The settings written decrypt CIPHER; never over an existing file, never a key not whole.
TEST_F(CrackTest, WriteSettingsMakesANewFileThatDecryptReads) {
    const std::uint32_t seed = 424242u;
    const std::string key = KeyFile("key.conf", seed, "2718281");
    const std::string plain = RandomBytes(8 * 12, 14);
    WriteFile(Path("plain"), plain);
    ASSERT_EQ(Run({"encrypt", "-s", key, "plain", "cipher"}).status, 0);

    const CliRun run =
        Run({"crack", "--seeds", Seeds(seed), "--write-settings", "found.conf", "plain", "cipher"});
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat st {};
    ASSERT_EQ(::stat(P("found.conf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(Run({"decrypt", "-s", "found.conf", "cipher", "decrypted"}).status, 0);
    EXPECT_EQ(ReadFile(Path("decrypted")), plain);

    // An existing file is refused before the search; the file stays as it was.
    WriteFile(Path("existing.conf"), "keep");
    const CliRun existing = Run(
        {"crack", "--seeds", Seeds(seed), "--write-settings", "existing.conf", "plain", "cipher"});
    EXPECT_EQ(existing.status, 1);
    EXPECT_NE(existing.err.find("existing.conf: exists already"), std::string::npos)
        << existing.err;
    EXPECT_EQ(ReadFile(Path("existing.conf")), "keep");

    // A place where no file can be made is refused before the search (no report is written),
    // not after a search of a minute: over every seed, which a search would take that long for.
    WriteFile(Path("a-file"), "x");
    const struct {
        const char* place;
        const char* shown;
    } places[] = {
        {"missing/found.conf", "missing/found.conf: File not found"},
        {"a-file/found.conf", "a-file/found.conf: Invalid filename"},
        {"dangling.conf", "dangling.conf: exists already"},
    };
    std::filesystem::create_symlink("nowhere", Path("dangling.conf"));
    for (const auto& p : places) {
        SCOPED_TRACE(p.place);
        const CliRun refused = Run({"crack", "--write-settings", p.place, "plain", "cipher"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find(p.shown), std::string::npos) << refused.err;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));

    // A fragment that leaves digits unknown writes nothing.
    WriteFile(Path("known"), plain.substr(0, 16));
    const CliRun partial = Run(
        {"crack", "--seeds", Seeds(seed), "--write-settings", "partial.conf", "known", "cipher"});
    EXPECT_EQ(partial.status, 1);
    EXPECT_NE(partial.out.find("schedule 27?????"), std::string::npos) << partial.out;
    EXPECT_NE(partial.err.find("digits unknown"), std::string::npos) << partial.err;
    EXPECT_FALSE(std::filesystem::exists(Path("partial.conf")));
}

TEST_F(CrackTest, BadCommandLinesExitWithStatus2) {
    WriteFile(Path("short"), "1234567");
    WriteFile(Path("known"), "12345678");
    WriteFile(Path("cipher"), std::string(64, 'c'));
    struct Refusal {
        std::vector<std::string> args;
        std::string named;
    };
    const std::vector<Refusal> refusals = {
        {{"crack", "short", "cipher"}, "KNOWN holds 7 bytes"},
        {{"crack", "known"}, "missing operand CIPHER"},
        {{"crack"}, "missing operand KNOWN"},
        {{"crack", "--demo", "known", "cipher"}, "--demo takes CIPHER alone"},
        {{"crack", "--demo", "--offset", "2", "cipher"}, "--offset cannot be used with --demo"},
        {{"crack", "--seeds", "5-3", "known", "cipher"}, "'5-3'"},
        {{"crack", "--seeds", "0-4294967296", "known", "cipher"}, "'0-4294967296'"},
        {{"crack", "--seeds", "7", "known", "cipher"}, "'7'"},
        {{"crack", "--part", "0/3", "known", "cipher"}, "'0/3'"},
        {{"crack", "--part", "4/3", "known", "cipher"}, "'4/3'"},
        {{"crack", "--part", "3", "known", "cipher"}, "'3'"},
        {{"crack", "--seeds", "1-2", "--part", "1/3", "known", "cipher"}, "more parts than"},
        {{"crack", "--positions", "9-8", "known", "cipher"}, "--positions needs FROM-TO"},
        {{"crack", "--seeds", "1-2", "--positions", "1-2", "known", "cipher"},
         "--seeds cannot be used with --positions"},
        {{"crack", "--offset", "x", "known", "cipher"}, "'x'"},
        {{"crack", "--settings", "x", "known", "cipher"}, "--settings cannot be used with crack"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.named);
        const CliRun run = Run(r.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(r.named), std::string::npos) << run.err;
    }
    const CliRun missing = Run({"crack", "known", "missing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing: File not found"), std::string::npos) << missing.err;
}

// Ctrl-C in the middle of a long search: it stops at once, says how far it got and gives the
// command that searches exactly the rest, in the range's own terms, and the signal ends the
// process. Run, that command finds a key planted near the end of the part that was stopped
// (which a range with --part kept would miss: it cuts the rest into parts again).
TEST_F(CrackTest, InterruptStopsTheSearchAndGivesTheCommandThatSearchesTheRest) {
    constexpr std::uint32_t Planted = 199'999'990;
    WriteFile(Path("plain"), RandomBytes(16, 15));
    WriteFile(Path("planted.conf"), "[cipher]\nseed=" + std::to_string(Planted) + "\n");
    ASSERT_EQ(Run({"encrypt", "-s", "planted.conf", "plain", "cipher"}).status, 0);
    struct Row {
        std::vector<std::string> range;
        std::string stopped;  // the report's line, up to N
        std::string kept;     // the command's options before the seeds
        std::string resumed;  // the command after N
        bool finds;           // whether the rest holds the planted key
    };
    const Row rows[] = {
        {{"-q", "--off", "0", "--seeds", "0-200000000", "--part", "2/2"},
         "stopped: every seed from 100000001 below ",
         "--quiet --offset 0 --seeds ",
         "-200000000 -- plain cipher",
         true},
        {{},
         "stopped: every position from 0 below ",
         "--positions ",
         "-4294967295 -- plain cipher",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stopped);
        std::vector<std::string> argv = {JIAMI_CLI, "crack"};
        argv.insert(argv.end(), row.range.begin(), row.range.end());
        argv.insert(argv.end(), {"plain", "cipher"});
        const CliRun run = RunChild({.argv = argv, .cwd = dir_, .home = dir_, .beforeExec = [] {
                                         // A helper that interrupts the search a second after
                                         // it starts.
                                         const pid_t parent = ::getpid();
                                         if (::fork() == 0) {
                                             ::usleep(1'000'000);
                                             ::kill(parent, SIGINT);
                                             ::_exit(0);
                                         }
                                         return true;
                                     }});
        EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
        EXPECT_NE(run.err.find("jiami-cli: crack stopped after "), std::string::npos) << run.err;
        const std::size_t at = run.out.find(row.stopped);
        ASSERT_NE(at, std::string::npos) << run.out;
        const std::size_t below = at + row.stopped.size();
        const std::string n = run.out.substr(below, run.out.find(' ', below) - below);
        const std::string command = "jiami-cli crack " + row.kept + n + row.resumed;
        ASSERT_NE(run.out.find(" was searched; to search the rest:\n  " + command + "\n"),
                  std::string::npos)
            << run.out;
        if (row.finds) {
            // The command as printed (its words need no quoting here).
            std::vector<std::string> words;
            std::istringstream split(command.substr(std::string("jiami-cli ").size()));
            for (std::string word; split >> word;) {
                words.push_back(word);
            }
            const CliRun resumed = Run(words);
            EXPECT_EQ(resumed.status, 0) << resumed.err;
            EXPECT_NE(resumed.out.find("key found: seed " + std::to_string(Planted)),
                      std::string::npos)
                << resumed.out;
        }
    }
}

}  // namespace
}  // namespace jiami::test
