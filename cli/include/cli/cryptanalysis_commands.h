// SPDX-License-Identifier: MIT
// The work behind `jiami-cli sbox --ddt/--lat`, `differential`, `crack --tables` and
// `crack --text`: breaking the cipher without brute force, as text for people or as one JSON
// object for programs. What they print of a key is what they found in the files given, or the
// settings' tables that were asked about; never the settings' seed.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "analysis/differential_walk.h"
#include "analysis/key_search.h"
#include "analysis/sbox_tables.h"
#include "analysis/table_attack.h"
#include "analysis/text_search.h"
#include "analysis/weaknesses.h"
#include "cli/analysis_commands.h"
#include "cli/arguments.h"
#include "commands/files.h"

namespace jiami {

// The S-box's difference table, linear table or both, each figure beside the same figure over
// random permutations and over other keys' S-boxes. JSON: {"ddt", "differentialUniformity",
// "lat", "maxLinearBias", "random": {"samples", "differentialUniformity": {"mean", "deviation",
// "least", "most"}, "maxLinearBias": {...}}, "otherKeys": {...}}, with the tables asked for.
std::string RenderSboxTables(const ByteSubstitution& sbox, bool ddt, bool lat, OutputFormat format);

// The trail round by round, each column's step, predicted against measured. JSON:
// {"inputDifference", "pairs", "rounds": [{"round", "inputDifference", "outputDifference",
// "predicted", "measured", "pairs", "followed", "columns": [{"column", "in", "out", "count"}]}]}.
std::string RenderDifferentialWalk(const DifferentialWalk& walk, OutputFormat format);

// What the tables attack read. JSON: {"sbox", "permutation" (as sbox --json prints them, null
// when not read), "schedule" (? for a digit not decided), "sboxClass", "permutationClass",
// "complete", "bound", "blocks", "seconds"}.
std::string RenderTableAttack(const TableAttackResult& result, double seconds, OutputFormat format);

// The keys found, best first. JSON: {"found", "seed", "schedule", "candidates": [{"seed",
// "schedule", "encoding", "score", "invalidBytes"}], "blocks", "seedsSearched", "seconds"}.
std::string RenderTextSearch(const TextSearchResult& result, OutputFormat format);

// Each weakness with its figure for the key. JSON: {"oneRound": {"classes", "share",
// "sboxOfZero", "spaces", "nuls", "sboxFixedPoints"}, "noKeyMixing": {"invariantRoundCounts",
// "permutationFixedBits"}, "positionRounds": {"roundCounts", "distinct", "prefixRoundCounts",
// "keyBits", "searchBits"}, "sbox": {"differentialUniformity", "maxLinearBias", "random"}}.
std::string RenderWeaknesses(const KeyWeaknesses& w, OutputFormat format);

// crack --tables: with --print-chosen, writes the chosen plaintext to `out` (refused on a
// terminal); else reads CHOSEN and CIPHER, reports, and raises DataError when the key was not
// read whole. Raises UsageError for a command line it cannot take.
void RunTableCrack(const Arguments& a, Writer& out);

// crack --text CIPHER: searches --positions (default all), part K of N of them, reports, and
// raises DataError when no key decrypts CIPHER to text. Ctrl-C stops it as it stops crack.
void RunTextCrack(const Arguments& a, Writer& out);

}  // namespace jiami
