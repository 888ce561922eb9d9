// SPDX-License-Identifier: MIT
// The shell completions offer what jiami-cli's help says it takes: every command, and for each
// command exactly its options. bash runs its completion; zsh's and fish's files must name them.
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"

namespace jiami::test {
namespace {

using CompletionTest = CliTest;

const std::filesystem::path Completions =
    std::filesystem::path(JIAMI_SOURCE_DIR) / "cli" / "completions";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The commands that `jiami-cli --help` lists.
std::set<std::string> HelpCommands(const std::string& help) {
    std::set<std::string> commands;
    bool in = false;
    for (const std::string& line : Lines(help)) {
        if (line == "Commands:") {
            in = true;
        } else if (in && line.empty()) {
            break;
        } else if (in) {
            commands.insert(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return commands;
}

// The option names ("-p", "--pad", ...) that a command's --help lists.
std::set<std::string> HelpOptions(const std::string& help) {
    std::set<std::string> options;
    for (const std::string& line : Lines(help)) {
        if (!line.starts_with("  -") && !line.starts_with("      --")) {
            continue;
        }
        std::istringstream words(line);
        for (std::string w; words >> w && w.starts_with('-');) {
            if (w.ends_with(',')) {
                w.pop_back();
            }
            options.insert(w);
        }
    }
    return options;
}

// What bash's completion offers for the words, the last one being completed.
std::set<std::string> BashOffers(const std::vector<std::string>& words) {
    std::string array;
    for (const std::string& w : words) {
        array += " '" + w + "'";
    }
    const std::string script = "source '" + (Completions / "jiami-cli.bash").string() +
                               "'; COMP_WORDS=(jiami-cli" + array +
                               "); COMP_CWORD=" + std::to_string(words.size()) +
                               "; _jiami_cli 2>/dev/null; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const ChildRun run = RunChild({.argv = {"/bin/bash", "--norc", "-c", script},
                                   .cwd = std::filesystem::temp_directory_path(),
                                   .home = std::filesystem::temp_directory_path()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::set<std::string> offers;
    for (const std::string& line : Lines(run.out)) {
        if (!line.empty()) {
            offers.insert(line);
        }
    }
    return offers;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(CompletionTest, EachShellOffersTheCommandsAndEachCommandsOwnOptions) {
    const CliRun help = Run({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::set<std::string> commands = HelpCommands(help.out);
    ASSERT_GE(commands.size(), 7u);
    EXPECT_EQ(BashOffers({""}), commands);

    const std::string zsh = ReadText(Completions / "_jiami-cli");
    const std::string fish = ReadText(Completions / "jiami-cli.fish");
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const CliRun commandHelp = Run({command, "--help"});
        const std::set<std::string> options = HelpOptions(commandHelp.out);
        ASSERT_TRUE(options.contains("--help"));
        EXPECT_EQ(BashOffers({command, "-"}), options);
        EXPECT_EQ(BashOffers({"-q", command, "x", "-"}), options);  // options before the command

        EXPECT_NE(zsh.find(command + ")"), std::string::npos);
        EXPECT_NE(fish.find("-a " + command), std::string::npos);
        for (const std::string& o : options) {
            if (o.starts_with("--")) {
                EXPECT_NE(zsh.find(o), std::string::npos) << o;
                EXPECT_NE(fish.find("-l " + o.substr(2)), std::string::npos) << o;
            }
        }
    }
}

TEST_F(CompletionTest, BashCompletesFilesForFileOperandsAndTheSettings) {
    WriteFile(Path("notes.txt"), "");
    std::filesystem::create_directory(Path("notes.d"));
    const std::string prefix = P("notes");
    const std::set<std::string> both = {P("notes.txt"), P("notes.d")};
    EXPECT_EQ(BashOffers({"encrypt", prefix}), both);
    EXPECT_EQ(BashOffers({"decrypt", "-s", prefix}), both);
    EXPECT_EQ(BashOffers({"-s", prefix}), both);
    EXPECT_EQ(BashOffers({"demo", prefix}), std::set<std::string>{P("notes.d")});
    EXPECT_EQ(BashOffers({"encrypt", "-t", ""}), std::set<std::string>{});
}

}  // namespace
}  // namespace jiami::test
