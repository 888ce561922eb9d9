// SPDX-License-Identifier: MIT
// The work behind `jiami-cli crack`: the key of a ciphertext found again from known plaintext,
// by a search of the seeds. What it prints is the key it found from the files it was given;
// the settings' key is never read.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/key_search.h"
#include "cli/analysis_commands.h"
#include "cli/arguments.h"
#include "commands/files.h"

namespace jiami {

// The seeds to search: --seeds FROM-TO by value, or else the seeds at --positions FROM-TO of
// the generator's order (default all, the faster order to search), then part K of N of them.
// Raises UsageError for both ranges at once and for more parts than seeds.
struct CrackSeedRange {
    SeedRange range;
    SeedOrder order = SeedOrder::Generator;
};
CrackSeedRange CrackSeeds(const Arguments& a);

// The most bytes of KNOWN used: enough blocks to decide every digit many times over.
inline constexpr std::size_t MaxKnownBytes = 4096;

struct CrackReport {
    KeySearchResult result;
    std::vector<KnownText> texts;
    bool verified = false;  // the first key decrypts its known text through the cipher
    // When the search was stopped: a command line that searches exactly the seeds left.
    std::string resume;
};

// The command line that goes on with a search of `a` stopped with `result`: the same options in
// their long names, but for the seeds, which are the rest of those it was searching (--part left
// out, since they are already a part), each word quoted for a POSIX shell where it needs to be.
std::string ResumeCommand(const Arguments& a, const KeySearchResult& result);

// The part of a search's JSON report that names the keys found, best first: "found", the best
// key's "seed" and "schedule" (null without one), then "candidates": [{"seed", "schedule", and
// what `fields` writes of that key, each field after ", "}]. The object is left open after the
// list, for the rest of the report.
template <class Key, class Fields>
std::string KeysJson(const std::vector<Key>& keys, Fields fields) {
    const bool found = !keys.empty();
    std::string text = std::string("{\"found\": ") + (found ? "true" : "false");
    text += ", \"seed\": " + (found ? std::to_string(keys.front().seed) : "null");
    text +=
        ", \"schedule\": " + (found ? "\"" + ScheduleText(keys.front().schedule) + "\"" : "null");
    text += ", \"candidates\": [";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::string("{\"seed\": ") + std::to_string(keys[i].seed) +
                ", \"schedule\": \"" + ScheduleText(keys[i].schedule) + "\"" + fields(keys[i]) +
                "}";
    }
    return text + "]";
}

// The report for people, or as one JSON object: {"found", "seed", "schedule", "candidates":
// [{"seed", "schedule"}], "seedsSearched", "seconds", "verified"}.
std::string RenderCrack(const CrackReport& report, OutputFormat format);

// Reads the files, searches, writes the report to `out` and, when asked, the settings file
// (whose place is checked before the search). Raises UsageError for a command line it cannot
// take, DataError when no key fits (after the report), IoError for the files. A SIGINT or
// SIGTERM stops the search at once: the report says how far it got and how to go on, and the
// signal then ends the process.
void RunCrack(const Arguments& a, Writer& out);

// Runs `search` while SIGINT and SIGTERM set the flag it is given instead of ending the
// process; once the search has reported, EndIfStopped writes `line` to standard error and ends
// the process by the signal that stopped it, if one did.
void RunStoppable(const std::function<void(const std::atomic<bool>& stop)>& search);
void EndIfStopped(const std::string& line);

}  // namespace jiami
