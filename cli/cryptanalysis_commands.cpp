// SPDX-License-Identifier: MIT
#include "cli/cryptanalysis_commands.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "analysis/block_bits.h"
#include "analysis/text_format.h"
#include "cli/crack.h"
#include "cli/progress.h"
#include "commands/block_stream.h"
#include "commands/errors.h"

namespace jiami {

namespace {

std::string Number(double value, const char* format = "%.6g") {
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string WordHex(std::uint64_t word) {
    return BlockHex(WordBlock(word));
}

// ---- sbox --ddt / --lat ----

std::string SpreadJson(const FigureSpread& s) {
    return "{\"mean\": " + Number(s.mean) + ", \"deviation\": " + Number(s.deviation) +
           ", \"least\": " + std::to_string(s.least) + ", \"most\": " + std::to_string(s.most) +
           "}";
}

std::string TableJson(const SboxTable& table) {
    std::string text = "[";
    for (std::size_t a = 0; a < table.size(); ++a) {
        text += (a == 0 ? "\n  " : ",\n  ") + JsonList(table[a]);
    }
    return text + "\n ]";
}

std::string SpreadText(const FigureSpread& s) {
    return Number(s.mean, "%.1f") + " +- " + Number(s.deviation, "%.1f") + " (" +
           std::to_string(s.least) + " to " + std::to_string(s.most) + ")";
}

// The largest entries of a table, a != 0 (and b != 0 where `nonzeroOutput`), by size.
std::string LargestEntries(const SboxTable& table, bool absolute, const char* what) {
    struct Entry {
        int value;
        int a;
        int b;
    };
    std::vector<Entry> entries;
    for (int a = 1; a < 256; ++a) {
        for (int b = 1; b < 256; ++b) {
            const int v = table[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
            entries.push_back({absolute ? std::abs(v) : v, a, b});
        }
    }
    std::partial_sort(entries.begin(), entries.begin() + 8, entries.end(),
                      [](const Entry& x, const Entry& y) {
                          return x.value > y.value || (x.value == y.value && x.a < y.a);
                      });
    std::string text = std::string("  the largest ") + what + ":";
    for (int i = 0; i < 8; ++i) {
        const Entry& e = entries[static_cast<std::size_t>(i)];
        text += (i % 4 == 0 ? "\n    " : "   ") + std::string("[") + Hex2(e.a) + "][" + Hex2(e.b) +
                "] " +
                std::to_string(table[static_cast<std::size_t>(e.a)][static_cast<std::size_t>(e.b)]);
    }
    return text + "\n";
}

}  // namespace

std::string RenderSboxTables(const ByteSubstitution& sbox, bool ddt, bool lat,
                             OutputFormat format) {
    const RandomSboxFigures random = MeasureRandomSboxes(RandomSboxKind::Uniform);
    const RandomSboxFigures keys = MeasureRandomSboxes(RandomSboxKind::CipherKeys);
    const SboxTable difference = ddt ? DifferenceTable(sbox) : SboxTable{};
    const SboxTable linear = lat ? LinearTable(sbox) : SboxTable{};
    if (format == OutputFormat::Json) {
        std::string text = "{";
        std::string comma;
        if (ddt) {
            text += "\"ddt\": " + TableJson(difference) + ",\n \"differentialUniformity\": " +
                    std::to_string(DifferentialUniformity(difference));
            comma = ",\n ";
        }
        if (lat) {
            text += comma + "\"lat\": " + TableJson(linear) +
                    ",\n \"maxLinearBias\": " + std::to_string(MaxLinearBias(linear));
        }
        auto figures = [&](const RandomSboxFigures& f) {
            std::string t = "{\"samples\": " + std::to_string(f.samples);
            if (ddt) {
                t += ", \"differentialUniformity\": " + SpreadJson(f.uniformity);
            }
            if (lat) {
                t += ", \"maxLinearBias\": " + SpreadJson(f.bias);
            }
            return t + "}";
        };
        return text + ",\n \"random\": " + figures(random) + ",\n \"otherKeys\": " + figures(keys) +
               "}\n";
    }
    std::string text;
    const std::string samples = std::to_string(random.samples);
    if (ddt) {
        text += "Difference table: ddt[a][b] = the number of x with S(x) xor S(x xor a) = b\n";
        text += "  differential uniformity (largest ddt[a][b], a != 0): " +
                std::to_string(DifferentialUniformity(difference)) + " of 256\n";
        text += "  random permutations (" + samples + "):  " + SpreadText(random.uniformity) + "\n";
        text += "  other keys' S-boxes (" + samples + "):  " + SpreadText(keys.uniformity) + "\n";
        text += LargestEntries(difference, false, "entries");
    }
    if (lat) {
        text += std::string(ddt ? "\n" : "") +
                "Linear table: lat[a][b] = the number of x with parity(a & x) = parity(b & S(x)),\n"
                "less 128\n";
        text += "  largest linear bias (|lat[a][b]|, a and b != 0): " +
                std::to_string(MaxLinearBias(linear)) + " of 128\n";
        text += "  random permutations (" + samples + "):  " + SpreadText(random.bias) + "\n";
        text += "  other keys' S-boxes (" + samples + "):  " + SpreadText(keys.bias) + "\n";
        text += LargestEntries(linear, true, "biases");
    }
    text +=
        "\nThe S-box is the identity with 201 swaps: most values keep their place, so differences\n"
        "and linear relations pass it far more often than through a random permutation.\n"
        "--json gives the whole tables.\n";
    return text;
}

// ---- differential ----

std::string RenderDifferentialWalk(const DifferentialWalk& walk, OutputFormat format) {
    const std::uint64_t pairs = walk.rounds.empty() ? 0 : walk.rounds.front().pairs;
    if (format == OutputFormat::Json) {
        std::string text = "{\"inputDifference\": \"" + WordHex(walk.inputDifference) +
                           "\", \"pairs\": " + std::to_string(pairs) + ", \"rounds\": [";
        for (std::size_t i = 0; i < walk.rounds.size(); ++i) {
            const DifferentialRound& r = walk.rounds[i];
            text += (i == 0 ? "\n  " : ",\n  ") + std::string("{\"round\": ") +
                    std::to_string(r.round) + ", \"inputDifference\": \"" +
                    WordHex(r.inputDifference) + "\", \"outputDifference\": \"" +
                    WordHex(r.outputDifference) + "\", \"predicted\": " + Number(r.predicted) +
                    ", \"measured\": " + Number(r.measured) +
                    ", \"pairs\": " + std::to_string(r.pairs) +
                    ", \"followed\": " + std::to_string(r.followed) + ", \"columns\": [";
            bool first = true;
            for (int c = 0; c < 8; ++c) {
                const DifferentialColumn& col = r.columns[static_cast<std::size_t>(c)];
                if (col.in == 0) {
                    continue;
                }
                text += (first ? "" : ", ") + std::string("{\"column\": ") + std::to_string(c) +
                        ", \"in\": " + std::to_string(col.in) +
                        ", \"out\": " + std::to_string(col.out) +
                        ", \"count\": " + std::to_string(col.count) + "}";
                first = false;
            }
            text += "]}";
        }
        return text + "\n]}\n";
    }
    std::string text = "Input difference " + WordHex(walk.inputDifference) + " (byte 0 first), " +
                       std::to_string(pairs) + " pairs encrypted at each round count\n\n";
    text += "round  " + PadRight("in", 18) + PadRight("out", 18) + PadRight("predicted", 12) +
            PadRight("measured", 12) + "pairs that followed\n";
    for (const DifferentialRound& r : walk.rounds) {
        text += PadLeft(std::to_string(r.round), 5) + "  " + WordHex(r.inputDifference) + "  " +
                WordHex(r.outputDifference) + "  " + PadRight(Number(r.predicted, "%.3g"), 12) +
                PadRight(Number(r.measured, "%.3g"), 12) + std::to_string(r.followed) + "\n";
        std::string columns;
        for (int c = 0; c < 8; ++c) {
            const DifferentialColumn& col = r.columns[static_cast<std::size_t>(c)];
            if (col.in != 0) {
                columns += "  column " + std::to_string(c) + ": " + Hex2(col.in) + " -> " +
                           Hex2(col.out) + " (" + std::to_string(col.count) + "/256)";
            }
        }
        text += "      " + columns + "\n";
    }
    text +=
        "\npredicted: the trail's probability, the product of each active column's\n"
        "ddt[in][out]/256 over the rounds; measured: the share of pairs whose ciphertexts after\n"
        "that many rounds differ by the trail's output (other trails that end there add to it).\n";
    return text;
}

// ---- weaknesses ----

std::string RenderWeaknesses(const KeyWeaknesses& w, OutputFormat format) {
    if (format == OutputFormat::Json) {
        return "{\"oneRound\": {\"classes\": " + JsonList(w.oneRoundClasses) +
               ", \"share\": " + Number(w.oneRoundShare) +
               ", \"sboxOfZero\": " + std::to_string(w.sboxOfZero) + ", \"spaces\": \"" +
               BlockHex(w.spacesInOneRound) + "\", \"nuls\": \"" + BlockHex(w.nulsInOneRound) +
               "\", \"sboxFixedPoints\": " + std::to_string(w.sboxFixedPoints) +
               "},\n \"noKeyMixing\": {\"invariantRoundCounts\": " +
               std::to_string(w.invariantRoundCounts) +
               ", \"permutationFixedBits\": " + std::to_string(w.permutationFixedBits) +
               "},\n \"positionRounds\": {\"roundCounts\": " + JsonList(w.roundCounts) +
               ", \"distinct\": " + std::to_string(w.distinctRoundCounts) +
               ", \"prefixRoundCounts\": " + std::to_string(w.prefixRoundCounts) +
               ", \"keyBits\": " + Number(w.keyBits) + ", \"searchBits\": " + Number(w.searchBits) +
               "},\n \"sbox\": {\"differentialUniformity\": " +
               std::to_string(w.differentialUniformity) +
               ", \"maxLinearBias\": " + std::to_string(w.maxLinearBias) +
               ", \"random\": {\"samples\": " + std::to_string(w.random.samples) +
               ", \"differentialUniformity\": " + SpreadJson(w.random.uniformity) +
               ", \"maxLinearBias\": " + SpreadJson(w.random.bias) + "}}}\n";
    }
    std::string classes;
    for (std::size_t i = 0; i < w.oneRoundClasses.size(); ++i) {
        classes += (i == 0 ? "" : ", ") + std::to_string(w.oneRoundClasses[i]);
    }
    std::string text = "1. Blocks of one round\n";
    text += w.oneRoundClasses.empty()
                ? "   No class has schedule digit 0 under this key: no block gets a single round.\n"
                : "   Classes " + classes + " (block index mod 7) get one round: " +
                      Number(100 * w.oneRoundShare, "%.0f") +
                      " % of all blocks are a bare column substitution.\n";
    text += "   S[00] = " + Hex2(w.sboxOfZero) + ": in one round eight spaces become " +
            BlockHex(w.spacesInOneRound) + " and eight NULs " + BlockHex(w.nulsInOneRound) +
            (w.sboxOfZero == 0 ? " (unchanged)" : "") + ".\n";
    text += "   S leaves " + std::to_string(w.sboxFixedPoints) + " of 256 values in place.\n\n";
    text += "2. No key mixing\n";
    text +=
        "   The key only picks S and P; nothing of it is added to the block. FF..FF encrypts\n"
        "   to itself at " +
        std::to_string(w.invariantRoundCounts) +
        " of 10 round counts, under every key, and P leaves " +
        std::to_string(w.permutationFixedBits) + (w.permutationFixedBits == 1 ? " bit" : " bits") +
        " in place\n   (bit 63 always). One known block fixes the seed.\n\n";
    std::string counts;
    for (std::size_t c = 0; c < ScheduleLength; ++c) {
        counts += (c == 0 ? "" : " ") + std::to_string(w.roundCounts[c]);
    }
    text += "3. Position-dependent rounds do not help\n";
    text += "   Round counts by block index mod 7: " + counts + " (" +
            std::to_string(w.distinctRoundCounts) + " different).\n";
    text +=
        "   Each r-round encryption is the 10-round one's state after r substitutions (checked\n"
        "   at " +
        std::to_string(w.prefixRoundCounts) +
        " of 10 counts), so one pass of a seed tries all ten: the key space\n   counts " +
        Number(w.keyBits, "%.1f") + " bits, the search pays for " + Number(w.searchBits, "%.0f") +
        ".\n\n";
    text += "4. The S-box's quality\n";
    text += "   Differential uniformity " + std::to_string(w.differentialUniformity) +
            ", largest linear bias " + std::to_string(w.maxLinearBias) + "; over " +
            std::to_string(w.random.samples) + " random permutations " +
            Number(w.random.uniformity.mean, "%.1f") + " and " +
            Number(w.random.bias.mean, "%.1f") + ".\n";
    return text;
}

// ---- crack --tables ----

std::string RenderTableAttack(const TableAttackResult& r, double seconds, OutputFormat format) {
    const bool complete =
        r.sbox && r.permutation &&
        std::none_of(r.schedule.begin(), r.schedule.end(), [](int d) { return d == UnknownDigit; });
    std::size_t blocks = 0;
    for (std::size_t n : r.blocksPerClass) {
        blocks += n;
    }
    if (format == OutputFormat::Json) {
        std::string text = "{\"sbox\": " + (r.sbox ? JsonList(*r.sbox) : std::string("null"));
        text += ",\n \"permutation\": " +
                (r.permutation ? JsonList(*r.permutation) : std::string("null"));
        text += ",\n \"schedule\": \"" + ScheduleText(r.schedule) + "\"";
        text += ", \"sboxClass\": " +
                (r.sboxClass < 0 ? std::string("null") : std::to_string(r.sboxClass));
        text += ", \"permutationClass\": " +
                (r.permutationClass < 0 ? std::string("null") : std::to_string(r.permutationClass));
        text += std::string(", \"complete\": ") + (complete ? "true" : "false");
        text += ", \"bound\": " + (r.bound.empty() ? std::string("null") : "\"" + r.bound + "\"");
        text +=
            ", \"blocks\": " + std::to_string(blocks) + ", \"seconds\": " + Number(seconds) + "}\n";
        return text;
    }
    std::string text;
    if (r.sbox) {
        text += "S-box read off class " + std::to_string(r.sboxClass) +
                " (one round: a bare substitution of the columns)\n";
    }
    if (r.permutation) {
        text += "bit permutation read off class " + std::to_string(r.permutationClass) +
                " (two rounds: S^-1 of the ciphertext is P of S of the plaintext)\n";
    }
    text += "schedule: " + ScheduleText(r.schedule) + "   (? is a digit not decided)\n";
    if (!r.bound.empty()) {
        text += "stopped: " + r.bound + "\n";
    }
    text += "read from " + std::to_string(blocks) + " chosen blocks in " + Number(seconds, "%.3f") +
            " s, without the seed\n";
    if (r.sbox) {
        text += "\nS-box: S[v] for v = 0x00 .. 0xff\n";
        for (int v = 0; v < 256; ++v) {
            text += (v % 16 == 0 ? "  " : " ") + Hex2((*r.sbox)[static_cast<std::size_t>(v)]) +
                    (v % 16 == 15 ? "\n" : "");
        }
    }
    if (r.permutation) {
        text += "\nbit permutation: output bit j takes input bit permutation[j]\n";
        for (int j = 0; j < 64; ++j) {
            text += (j % 8 == 0 ? "  " : " ") +
                    PadLeft(std::to_string((*r.permutation)[static_cast<std::size_t>(j)]), 2) +
                    (j % 8 == 7 ? "\n" : "");
        }
    }
    if (complete) {
        text +=
            "\nThe tables are the key, and there is no key mixing: a 64-bit or 128-bit seed would\n"
            "not have helped.\n";
    }
    return text;
}

void RunTableCrack(const Arguments& a, Writer& out) {
    if (a.demo || a.text || a.at || a.offset != 0 || a.seeds || a.positions || a.part ||
        a.writeSettings) {
        throw UsageError(
            "--tables takes no --demo, --text, --at, --offset, seed range, --part or "
            "--write-settings: it searches no seed");
    }
    const std::vector<std::string>& operands = a.operands;
    if (a.printChosen) {
        if (!operands.empty()) {
            throw UsageError("--print-chosen takes no operand");
        }
        if (::isatty(STDOUT_FILENO) == 1) {
            throw UsageError(
                "the chosen plaintext is binary and not written to a terminal; redirect it to a "
                "file");
        }
        const std::vector<std::uint8_t> chosen = ChosenPlaintext();
        out.Write(chosen.data(), chosen.size());
        return;
    }
    if (operands.size() != 2) {
        throw UsageError(operands.empty() ? "missing operands CHOSEN and CIPHER (or --print-chosen)"
                                          : "missing operand CIPHER");
    }
    if (operands[0] == "-" && operands[1] == "-") {
        throw UsageError("CHOSEN and CIPHER cannot both be standard input");
    }
    const std::size_t size = ChosenPlaintext().size();
    auto read = [size](const std::string& name) {
        InputFile in = name == "-" ? InputFile::StandardInput() : InputFile(name);
        std::vector<std::uint8_t> bytes(size);
        bytes.resize(in.Read(bytes.data(), bytes.size()));
        return bytes;
    };
    const std::vector<std::uint8_t> chosen = read(operands[0]);
    const std::vector<std::uint8_t> cipher = read(operands[1]);
    const auto start = std::chrono::steady_clock::now();
    TableAttackResult result;
    try {
        result = ReadTablesOffChosenText(chosen, cipher);
    } catch (const std::invalid_argument& e) {
        throw DataError(e.what(), operands[1]);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.Write(RenderTableAttack(result, seconds, a.json ? OutputFormat::Json : OutputFormat::Text));
    if (!result.bound.empty()) {
        throw DataError(!result.sbox          ? "no class of one round to read the S-box from"
                        : !result.permutation ? "no class of two rounds to read the permutation "
                                                "from"
                                              : "some schedule digits were not decided",
                        operands[1]);
    }
}

// ---- crack --text ----

std::string RenderTextSearch(const TextSearchResult& r, OutputFormat format) {
    const bool found = !r.candidates.empty();
    if (format == OutputFormat::Json) {
        std::string text = KeysJson(r.candidates, [](const TextKeyCandidate& c) {
            return ", \"encoding\": \"" + c.reading.encoding +
                   "\", \"score\": " + Number(c.reading.Score(), "%.4f") +
                   ", \"invalidBytes\": " + std::to_string(c.reading.invalid);
        });
        text += ", \"blocks\": " + std::to_string(r.blocks) +
                ", \"seedsSearched\": " + std::to_string(r.seedsSearched) +
                ", \"seconds\": " + Number(r.seconds) + "}\n";
        return text;
    }
    std::string text;
    if (!found) {
        text += "no key decrypts CIPHER to text in the seeds searched\n";
    } else {
        const TextKeyCandidate& best = r.candidates.front();
        text += "key found: seed " + std::to_string(best.seed) + ", schedule " +
                ScheduleText(best.schedule) + "\n";
        if (std::any_of(best.schedule.begin(), best.schedule.end(),
                        [](int d) { return d == UnknownDigit; })) {
            text += "  (? is a digit of a class with no block in CIPHER)\n";
        }
        text += "  the decryption reads as " + best.reading.encoding + ": score " +
                Number(best.reading.Score(), "%.3f") + ", " + std::to_string(best.reading.invalid) +
                " of " + std::to_string(best.reading.bytes) + " bytes fit no character\n";
        if (r.candidates.size() > 1) {
            text += "keys that decrypt to text, best first (" +
                    std::to_string(r.candidates.size()) + "):\n";
            for (const TextKeyCandidate& c : r.candidates) {
                text += "  seed " + PadRight(std::to_string(c.seed), 11) + " schedule " +
                        ScheduleText(c.schedule) + "  " + PadRight(c.reading.encoding, 6) +
                        " score " + Number(c.reading.Score(), "%.3f") + "\n";
            }
        }
    }
    text += "blocks used: " + std::to_string(r.blocks) +
            "; seeds searched: " + std::to_string(r.seedsSearched) + " of " +
            std::to_string(r.positions.Size()) + " in " +
            Number(r.seconds, r.seconds < 10 ? "%.3f" : "%.1f") + " s on " +
            std::to_string(r.threads) + (r.threads == 1 ? " thread" : " threads") + "\n";
    if (r.cancelled) {
        text += "stopped: every position below " + std::to_string(r.searchedUpTo) +
                " was searched; --positions " + std::to_string(r.searchedUpTo) + "-" +
                std::to_string(r.positions.last) + " searches the rest\n";
    }
    return text;
}

void RunTextCrack(const Arguments& a, Writer& out) {
    if (!a.operands.empty()) {
        throw UsageError("--text names CIPHER itself (--text CIPHER); extra operand " +
                         Quoted(a.operands[0]));
    }
    if (a.demo || a.at || a.offset != 0) {
        throw UsageError("--text knows no plaintext: no --demo, --at or --offset");
    }
    if (a.seeds) {
        throw UsageError("--text searches the generator's order: --positions, not --seeds");
    }
    if (a.writeSettings) {
        throw UsageError("--write-settings cannot be used with --text: rank the keys first");
    }
    const CrackSeedRange seeds = CrackSeeds(a);
    const std::string& name = *a.text;
    InputFile in = name == "-" ? InputFile::StandardInput() : InputFile(name);
    std::vector<std::uint8_t> cipher(MaxTextBlocks * BlockSize);
    cipher.resize(in.Read(cipher.data(), cipher.size()));

    ProgressBar bar(
        seeds.range.Size(), a.quiet ? ProgressBar::Sink{} : ProgressBar::StandardErrorSink(),
        ProgressBar::Clock::now, ProgressBar::StandardErrorScreen(), ProgressUnit::Seeds);
    TextSearchOptions options;
    options.positions = seeds.range;
    options.threads = a.threads != 0 ? a.threads : UsableProcessors();
    TextSearchResult result;
    RunStoppable([&](const std::atomic<bool>& stop) {
        options.cancel = &stop;
        options.progress = [&](const KeySearchProgress& p) {
            if (p.seedsSearched < p.seedsTotal && !stop.load()) {
                bar.Update(p.seedsSearched);
            }
        };
        try {
            result = SearchTextKeys(cipher, options);
        } catch (const std::invalid_argument& e) {
            bar.Erase();
            throw DataError(e.what(), name);
        }
    });
    bar.Erase();
    out.Write(RenderTextSearch(result, a.json ? OutputFormat::Json : OutputFormat::Text));
    if (result.cancelled) {
        EndIfStopped("jiami-cli: crack stopped after " + std::to_string(result.seedsSearched) +
                     " of " + std::to_string(result.positions.Size()) + " seeds\n");
    }
    if (result.candidates.empty()) {
        throw DataError("no key decrypts it to text in the seeds searched", name);
    }
}

}  // namespace jiami
