// SPDX-License-Identifier: MIT
// The work behind `jiami-cli crack`: the key of a ciphertext found again from known plaintext,
// by a search of the seeds. What it prints is the key it found from the files it was given;
// the settings' key is never read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/key_search.h"
#include "cli/analysis_commands.h"
#include "commands/files.h"

namespace jiami {

// What the command line says.
struct CrackOptions {
    bool demo = false;                     // the known text: the window's demonstration text
    std::uint64_t offset = 0;              // the block of CIPHER where KNOWN starts
    std::optional<std::string> seeds;      // "FROM-TO", both included
    std::optional<std::string> positions;  // "FROM-TO", in the generator's order
    std::optional<std::string> part;       // "K/N"
    std::optional<std::filesystem::path> writeSettings;
};

struct CrackRequest {
    CrackOptions options;
    std::vector<std::string> operands;  // [KNOWN] CIPHER
    unsigned threads = 0;
    bool json = false;
    bool quiet = false;
};

// The seeds to search: --seeds FROM-TO by value, or else the seeds at --positions FROM-TO of
// the generator's order (default all, the faster order to search), then part K of N of them.
// Raises ArgumentError for a range or part that is not one.
struct CrackSeedRange {
    SeedRange range;
    SeedOrder order = SeedOrder::Generator;
};
CrackSeedRange CrackSeeds(const CrackOptions& options);

// The most bytes of KNOWN used: enough blocks to decide every digit many times over.
inline constexpr std::size_t MaxKnownBytes = 4096;

struct CrackReport {
    KeySearchResult result;
    std::vector<KnownText> texts;
    bool verified = false;  // the first key decrypts its known text through the cipher
};

// The report for people, or as one JSON object: {"found", "seed", "schedule", "candidates":
// [{"seed", "schedule"}], "seedsSearched", "seconds", "verified"}.
std::string RenderCrack(const CrackReport& report, OutputFormat format);

// Reads the files, searches, writes the report to `out` and, when asked, the settings file.
// Raises ArgumentError for a command line it cannot take, DataError when no key fits (after
// the report), IoError for the files. A SIGINT or SIGTERM stops the search at once: the report
// says how far it got, and the signal then ends the process.
void RunCrack(const CrackRequest& request, Writer& out);

}  // namespace jiami
