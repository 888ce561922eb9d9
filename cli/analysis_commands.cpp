// SPDX-License-Identifier: MIT
#include "cli/analysis_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <vector>

#include "analysis/block_bits.h"
#include "analysis/report.h"
#include "analysis/text_format.h"
#include "commands/block_rules.h"
#include "commands/errors.h"
#include "commands/gbk.h"

namespace jiami {

namespace {

// The sample that start-up writes to "xf.txt".
constexpr Block SampleBlock = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};

std::string Number(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : "0";
}

// Fixed decimals, for people.
std::string Fixed(double value, int decimals) {
    char buffer[32];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return ec == std::errc{} ? std::string(buffer, end) : "0";
}

// The values with spaces between, lines broken before column 80 and indented by `indent`.
template <typename List>
std::string SpacedList(const List& values, std::size_t indent = 2, bool hex = false) {
    std::string text;
    std::size_t column = indent;
    for (const auto& v : values) {
        const std::string item = hex ? Hex2(static_cast<int>(v)) : std::to_string(v);
        if (column + 1 + item.size() > 78 && column > indent) {
            text += '\n';
            text.append(indent, ' ');
            column = indent;
        } else if (column > indent) {
            text += ' ';
            ++column;
        }
        text += item;
        column += item.size();
    }
    return text;
}

// ---- avalanche ----

std::string AvalancheJson(const AvalancheStatistics& s) {
    std::string text = "{\"samples\": " + std::to_string(s.samples) + ", \"byRounds\": [";
    for (std::size_t r = 0; r < s.byRounds.size(); ++r) {
        const RoundAvalanche& round = s.byRounds[r];
        text += (r == 0 ? "\n  " : ",\n  ");
        text += "{\"rounds\": ";
        text += std::to_string(round.rounds) +
                ", \"meanChangedBits\": " + Number(round.meanChangedBits) +
                ", \"histogram\": " + JsonList(round.histogram) + "}";
    }
    text += "\n], \"sac\": {\"rounds\": ";
    text += std::to_string(s.sacRounds) + ", \"matrix\": [";
    for (int i = 0; i < 64; ++i) {
        text += (i == 0 ? "\n  [" : ",\n  [");
        for (int j = 0; j < 64; ++j) {
            text += (j == 0 ? "" : ", ") + Number(s.SacProbability(i, j));
        }
        text += "]";
    }
    return text + "\n]}}\n";
}

std::string AvalancheText(const AvalancheStatistics& s, std::uint64_t seed) {
    std::string text = "Avalanche: " + std::to_string(s.samples) + " random blocks (sample seed " +
                       std::to_string(seed) + "), one input bit flipped in each\n\n";
    text += "rounds  mean bits changed of 64\n";
    for (const RoundAvalanche& round : s.byRounds) {
        // One mark per 2 bits: a full 64-bit change is 32 marks; 32 bits is the ideal.
        const auto marks = static_cast<std::size_t>(std::lround(round.meanChangedBits / 2));
        text += PadLeft(std::to_string(round.rounds), 6) + "  " +
                PadLeft(Fixed(round.meanChangedBits, 2), 6) + "  " + std::string(marks, '#') + "\n";
    }
    double low = 1;
    double high = 0;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            low = std::min(low, s.SacProbability(i, j));
            high = std::max(high, s.SacProbability(i, j));
        }
    }
    text += "\nStrict avalanche, ";
    text += std::to_string(s.sacRounds) +
            " rounds: how often output bit j flips when input bit i does\n";
    text += "(row i, column j; digit d means d/10 to (d+1)/10, '.' never; the ideal is 1/2)\n";
    text += "lowest " + Fixed(low, 3) + ", highest " + Fixed(high, 3) + "\n\n";
    text += "      j 0         1         2         3         4         5         6\n";
    text += "        0123456789012345678901234567890123456789012345678901234567890123\n";
    for (int i = 0; i < 64; ++i) {
        text += "  i " + PadLeft(std::to_string(i), 2) + "  ";
        for (int j = 0; j < 64; ++j) {
            const double p = s.SacProbability(i, j);
            text += p == 0 ? '.' : static_cast<char>('0' + std::min(9, static_cast<int>(p * 10)));
        }
        text += "\n";
    }
    return text;
}

// ---- key ----

std::string KeyJson(const KeyFacts& f) {
    std::string text = "{\"sboxFixedPoints\": " + JsonList(f.sboxFixedPoints) +
                       ", \"permutationFixedBits\": " + JsonList(f.permutationFixedBits) +
                       ", \"permutationCycles\": [";
    for (std::size_t k = 0; k < f.permutationCycles.size(); ++k) {
        text += (k == 0 ? "" : ", ") + JsonList(f.permutationCycles[k]);
    }
    return text + "], \"roundsByIndexMod7\": " + JsonList(f.roundsByIndexMod7) + "}\n";
}

std::string KeyText(const KeyFacts& f) {
    std::string text = "S-box: " + std::to_string(f.sboxFixedPoints.size()) +
                       " of the 256 byte values (in hex) map to themselves:\n  " +
                       SpacedList(f.sboxFixedPoints, 2, true) + "\n\n";
    const std::size_t fixed = f.permutationFixedBits.size();
    text += "Bit permutation: ";
    text += std::to_string(fixed) +
            (fixed == 1 ? " bit stays where it is:\n  " : " bits stay where they are:\n  ") +
            SpacedList(f.permutationFixedBits) + "\n";
    const std::size_t cycles = f.permutationCycles.size();
    text += "the others move in ";
    text += std::to_string(cycles) + (cycles == 1 ? " cycle" : " cycles") +
            ", each bit to the position of the next:\n";
    for (const std::vector<int>& cycle : f.permutationCycles) {
        text += "  (" + SpacedList(cycle, 3) + ")\n";
    }
    text += "\nSubstitutions by block index mod 7:\n ";
    for (std::size_t i = 0; i < f.roundsByIndexMod7.size(); ++i) {
        text += ' ';
        text += std::to_string(i) + ": " + std::to_string(f.roundsByIndexMod7[i]);
    }
    return text + "\n";
}

// ---- patterns ----

std::string PatternsJson(const BlockPatterns& p) {
    std::string text = "{\"blocks\": " + std::to_string(p.blocks) +
                       ", \"trailingBytes\": " + std::to_string(p.trailingBytes) +
                       ", \"distinctBlocks\": " + std::to_string(p.distinctBlocks) +
                       ", \"repeatedBlocks\": " + std::to_string(p.repeatedBlocks) +
                       ", \"distances\": {";
    bool first = true;
    for (const auto& [distance, count] : p.distances) {
        text += (first ? "" : ", ") + std::string("\"") + std::to_string(distance) +
                "\": " + std::to_string(count);
        first = false;
    }
    return text + "}}\n";
}

std::string PatternsText(const BlockPatterns& p) {
    std::string text = std::to_string(p.blocks) + " whole blocks";
    if (p.trailingBytes != 0) {
        text += " and ";
        text += std::to_string(p.trailingBytes) + " bytes after them";
    }
    text += "\n";
    text += std::to_string(p.distinctBlocks) + " different, " + std::to_string(p.repeatedBlocks) +
            " repeat an earlier block\n";
    if (p.distances.empty()) {
        return text;
    }
    std::uint64_t period = 0;
    for (const auto& [distance, count] : p.distances) {
        if (distance % ScheduleLength == 0) {
            period += count;
        }
    }
    text += "\ndistance to the nearest earlier equal block, and how many:\n";
    for (const auto& [distance, count] : p.distances) {
        text += PadLeft(std::to_string(distance), 10) + "  " + std::to_string(count) +
                (distance % ScheduleLength == 0 ? "  (a multiple of 7)" : "") + "\n";
    }
    text += "\n";
    text += std::to_string(period) + " of the " + std::to_string(p.repeatedBlocks) +
            " repeats are a multiple of 7 blocks apart: equal plaintext\n"
            "blocks 7*k apart get the same rounds and encrypt to equal blocks, so the\n"
            "ciphertext shows them.\n";
    return text;
}

}  // namespace

Block TraceInput(const std::optional<std::string>& blockHex,
                 const std::optional<std::string>& text) {
    if (blockHex && text) {
        throw UsageError("give BLOCK or --text, not both");
    }
    if (blockHex) {
        if (const std::optional<Block> block = ParseBlockHex(*blockHex)) {
            return *block;
        }
        throw UsageError("BLOCK must be 16 hex digits (byte 0 first), not " + Quoted(*blockHex));
    }
    if (!text) {
        return SampleBlock;
    }
    const std::optional<Block> block = SpacePaddedBlock(*text);
    if (!block) {
        throw UsageError("--text is " + std::to_string(text->size()) +
                         " bytes in GBK; a block holds 8");
    }
    return *block;
}

std::string RenderTrace(const BlockTrace& trace, OutputFormat format) {
    return format == OutputFormat::Json ? TraceReportJson(trace) : TraceReport(trace);
}

std::string RenderAvalanche(const AvalancheStatistics& statistics, std::uint64_t seed,
                            OutputFormat format) {
    return format == OutputFormat::Json ? AvalancheJson(statistics)
                                        : AvalancheText(statistics, seed);
}

std::string RenderKeyFacts(const KeyFacts& facts, OutputFormat format) {
    return format == OutputFormat::Json ? KeyJson(facts) : KeyText(facts);
}

namespace {

class PatternsFiles final : public TemporaryFiles {
  public:
    explicit PatternsFiles(const std::filesystem::path& folder) : folder_(folder) {}
    int Create() override { return folder_.CreateFile(); }
    void Claim(std::uint64_t bytes) override { folder_.Claim(bytes); }
    const std::filesystem::path& Folder() const noexcept override { return folder_.Path(); }

  private:
    TemporaryFolder folder_;
};

}  // namespace

std::shared_ptr<TemporaryFiles> PatternsTemporaryFiles(const std::filesystem::path& folder) {
    return std::make_shared<PatternsFiles>(folder);
}

BlockPatterns ReadBlockPatterns(InputFile& in, std::shared_ptr<TemporaryFiles> files,
                                unsigned threads) {
    return WithPatternsErrors(in, [&] {
        BlockPatternLimits limits;
        limits.threads = threads;
        BlockPatternFinder finder(limits, std::move(files));
        std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
        while (const std::size_t got = in.Read(buffer.data(), buffer.size())) {
            finder.Add(buffer.data(), got);
        }
        return finder.Result();
    });
}

std::string RenderBlockPatterns(const BlockPatterns& patterns, OutputFormat format) {
    return format == OutputFormat::Json ? PatternsJson(patterns) : PatternsText(patterns);
}

}  // namespace jiami
