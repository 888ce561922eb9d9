// SPDX-License-Identifier: MIT
#include "cli/inspect_commands.h"

#include <vector>

#include "analysis/block_bits.h"
#include "analysis/text_format.h"

namespace jiami {

namespace {

std::string WordHex(std::uint64_t word) {
    return BlockHex(WordBlock(word));
}

// ---- sbox ----

std::string KeyTablesJson(const KeyTableListing& l) {
    return "{\"sbox\": " + JsonList(l.sbox) + ",\n \"inverseSbox\": " + JsonList(l.inverseSbox) +
           ",\n \"permutation\": " + JsonList(l.permutation) +
           ",\n \"inversePermutation\": " + JsonList(l.inversePermutation) +
           ",\n \"sboxFixedPoints\": " + JsonList(l.sboxFixedPoints) + "}\n";
}

// Row h, column l holds table[16 * h + l]; a fixed point of the S-box is marked with '*'.
std::string ByteTable(const std::array<int, 256>& table) {
    std::string text = "    ";
    for (int l = 0; l < 16; ++l) {
        text += "  ";
        text += "0123456789abcdef"[l];
        text += l < 15 ? " " : "\n";
    }
    for (int h = 0; h < 16; ++h) {
        std::string line = "  ";
        line += "0123456789abcdef"[h];
        line += "_";
        for (int l = 0; l < 16; ++l) {
            const int v = 16 * h + l;
            const int image = table[static_cast<std::size_t>(v)];
            // Appended piece by piece: GCC 12 at -O2 takes `" " + Hex2(...)` here for an
            // overlapping copy (-Wrestrict) and the Release build stops.
            line += ' ';
            line += Hex2(image);
            line += image == v ? '*' : ' ';
        }
        while (line.back() == ' ') {
            line.pop_back();
        }
        text += line + "\n";
    }
    return text;
}

std::string PermutationTable(const std::array<int, 64>& table) {
    std::string text;
    for (int row = 0; row < 8; ++row) {
        text += "  j " + PadLeft(std::to_string(8 * row), 2) + "-" +
                PadLeft(std::to_string(8 * row + 7), 2) + ": ";
        for (int c = 0; c < 8; ++c) {
            text += ' ';  // piece by piece, as in ByteTable
            text += PadLeft(std::to_string(table[static_cast<std::size_t>(8 * row + c)]), 2);
        }
        text += "\n";
    }
    return text;
}

std::string KeyTablesText(const KeyTableListing& l) {
    std::string text =
        "S-box S: row h_ and column l hold S[v] for v = 0xhl, in hex ('*': S[v] = v)\n";
    text += ByteTable(l.sbox);
    text += "\nInverse S-box S^-1, the same way (S^-1[S[v]] = v)\n";
    text += ByteTable(l.inverseSbox);
    text +=
        "\nBit permutation: output bit j takes input bit permutation[j] (bit 8r+c is bit c\n"
        "of byte r)\n";
    text += PermutationTable(l.permutation);
    text += "\nInverse bit permutation: output bit j takes input bit inversePermutation[j]\n";
    text += PermutationTable(l.inversePermutation);
    text += "\nS-box fixed points (" + std::to_string(l.sboxFixedPoints.size()) + "):";
    for (std::size_t k = 0; k < l.sboxFixedPoints.size(); ++k) {
        text += (k % 16 == 0 ? "\n  " : " ") + Hex2(l.sboxFixedPoints[k]);
    }
    return text + "\n";
}

// ---- compare ----

const char* DirectionName(TraceDirection direction) {
    return direction == TraceDirection::Encrypt ? "encrypt" : "decrypt";
}

std::string ComparisonJson(const BlockComparison& c) {
    std::string text = "{\"direction\": \"" + std::string(DirectionName(c.direction)) +
                       "\", \"indexA\": " + std::to_string(c.a.blockIndex) +
                       ", \"roundsA\": " + std::to_string(c.a.rounds) +
                       ", \"indexB\": " + std::to_string(c.b.blockIndex) +
                       ", \"roundsB\": " + std::to_string(c.b.rounds) + ", \"steps\": [";
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
        const ComparisonStep& step = c.steps[s];
        text += s == 0 ? "\n  " : ",\n  ";
        text += "{\"layer\": \"" + std::string(TraceLayerName(step.layer)) +
                "\", \"round\": " + std::to_string(step.round) + ", \"a\": \"" + BlockHex(step.a) +
                "\", \"b\": \"" + BlockHex(step.b) + "\", \"xor\": \"" + WordHex(step.difference) +
                "\", \"differingBits\": " + std::to_string(step.differingBits) + "}";
    }
    return text + "\n]}\n";
}

std::string StepName(const ComparisonStep& step) {
    switch (step.layer) {
        case TraceLayer::Input:
            return "input";
        case TraceLayer::Substitute:
            return "round " + std::to_string(step.round) + " substitution";
        case TraceLayer::Permute:
            return "round " + std::to_string(step.round) + " permutation";
    }
    return "";
}

std::string Substitutions(int rounds) {
    return std::to_string(rounds) + (rounds == 1 ? " substitution" : " substitutions");
}

std::string ComparisonText(const BlockComparison& c) {
    const bool encrypt = c.direction == TraceDirection::Encrypt;
    std::string text = std::string(encrypt ? "Encrypt" : "Decrypt") +
                       " two blocks side by side: A at index " + std::to_string(c.a.blockIndex) +
                       " (" + Substitutions(c.a.rounds) + "), B at index " +
                       std::to_string(c.b.blockIndex) + " (" + Substitutions(c.b.rounds) + ")\n";
    if (c.a.rounds != c.b.rounds) {
        text += "The shorter trace stands at its result once it has ended.\n";
    }
    text += "\nstep  " + PadRight("layer", 24) + PadRight("A", 18) + PadRight("B", 18) +
            PadRight("A xor B", 18) + "bits\n";
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
        const ComparisonStep& step = c.steps[s];
        text += PadLeft(std::to_string(s), 4) + "  " + PadRight(StepName(step), 24) +
                BlockHex(step.a) + "  " + BlockHex(step.b) + "  " + WordHex(step.difference) +
                "  " + PadLeft(std::to_string(step.differingBits), 4) + "\n";
    }
    const ComparisonStep& last = c.steps.back();
    text += "\nThe two " + std::string(encrypt ? "ciphertexts" : "plaintexts") + " differ in " +
            std::to_string(last.differingBits) + " of 64 bits.\n";
    return text;
}

// ---- patterns --mode ----

std::string PatternsLine(const char* name, const BlockPatterns& p) {
    std::string text = PadRight(name, 12) + std::to_string(p.blocks) + " whole blocks, " +
                       std::to_string(p.distinctBlocks) + " different, " +
                       std::to_string(p.repeatedBlocks) + " repeat an earlier block";
    return text + "\n";
}

std::string ModeDescription(const ModePatterns& p) {
    switch (p.mode) {
        case CipherMode::Position:
            return "position (jiami's own: block i gets the round count of index i)";
        case CipherMode::Fixed:
            return "fixed (" + Substitutions(p.fixedRounds) +
                   " for every block; for comparison only, never used by encrypt)";
        case CipherMode::Chained:
            return "chained (each block XORed with the previous ciphertext block, the first\n"
                   "      with zero, then encrypted with the round count of its index; for\n"
                   "      comparison only, never used by encrypt)";
    }
    return "";
}

std::string ModePatternsText(const ModePatterns& p) {
    std::string text = "Mode: " + ModeDescription(p) + "\n\n";
    text += PatternsLine("plaintext", p.plaintext);
    text += PatternsLine("ciphertext", p.ciphertext);
    if (p.plaintext.trailingBytes != 0) {
        text += "The last " + std::to_string(p.plaintext.trailingBytes) +
                " bytes are not a whole block and are left as they are.\n";
    }
    if (!p.ciphertext.distances.empty()) {
        text += "\nciphertext repeats by distance to the nearest earlier equal block:\n";
        for (const auto& [distance, count] : p.ciphertext.distances) {
            text += PadLeft(std::to_string(distance), 10) + "  " + std::to_string(count) + "\n";
        }
    }
    return text;
}

std::string ModePatternsJson(const ModePatterns& p) {
    std::string plain = RenderBlockPatterns(p.plaintext, OutputFormat::Json);
    std::string cipher = RenderBlockPatterns(p.ciphertext, OutputFormat::Json);
    plain.pop_back();  // the newline that ends each object
    cipher.pop_back();
    return "{\"mode\": \"" + std::string(CipherModeName(p.mode)) + "\", \"rounds\": " +
           (p.mode == CipherMode::Fixed ? std::to_string(p.fixedRounds) : std::string("null")) +
           ",\n \"plaintext\": " + plain + ",\n \"ciphertext\": " + cipher + "}\n";
}

// ---- mirror ----

std::string LayerName(TraceLayer layer, bool inverse) {
    switch (layer) {
        case TraceLayer::Input:
            return "input";
        case TraceLayer::Substitute:
            return inverse ? "inverse substitution" : "substitution";
        case TraceLayer::Permute:
            return inverse ? "inverse permutation" : "permutation";
    }
    return "";
}

std::string MirrorJson(const MirroredTrace& m) {
    const int states = m.States();
    std::string text = "{\"index\": " + std::to_string(m.encryption.blockIndex) +
                       ", \"rounds\": " + std::to_string(m.encryption.rounds) +
                       ", \"encryption\": [";
    for (int k = 0; k < states; ++k) {
        const TraceStep& step = m.encryption.steps[static_cast<std::size_t>(k)];
        text += k == 0 ? "\n  " : ",\n  ";
        text += "{\"layer\": \"" + std::string(TraceLayerName(step.layer)) +
                "\", \"round\": " + std::to_string(step.round) + ", \"block\": \"" +
                BlockHex(step.block) + "\"}";
    }
    text += "\n], \"decryption\": [";
    for (int d = 0; d < states; ++d) {
        const TraceStep& step = m.decryption.steps[static_cast<std::size_t>(d)];
        text += d == 0 ? "\n  " : ",\n  ";
        text += "{\"layer\": \"" + std::string(TraceLayerName(step.layer)) +
                "\", \"round\": " + std::to_string(step.round) + ", \"block\": \"" +
                BlockHex(step.block) +
                "\", \"equalsEncryptionState\": " + std::to_string(m.MirrorState(d)) +
                ", \"equal\": " + (m.statesMatch[static_cast<std::size_t>(d)] ? "true" : "false") +
                ", \"undoesEncryptionStep\": " +
                (d == 0 ? std::string("null") : std::to_string(m.UndoneStep(d))) + "}";
    }
    return text + "\n]}\n";
}

std::string MirrorText(const MirroredTrace& m) {
    const int states = m.States();
    std::string text = "Block index " + std::to_string(m.encryption.blockIndex) + ": " +
                       Substitutions(m.encryption.rounds) + " each way.\n";
    text +=
        "Decryption runs the inverse steps in the reverse order: its state d equals\n"
        "encryption state " +
        std::to_string(states - 1) + " - d, and its step d undoes encryption step " +
        std::to_string(states) + " - d.\n";
    text +=
        "Each row: an encryption state and the step that made it; the decryption state\n"
        "equal to it, and the decryption step that undoes that step.\n\n";
    text += "state  " + PadRight("made by", 22) + PadRight("block", 18) +
            "decryption state; undone by\n";
    for (int k = 0; k < states; ++k) {
        const TraceStep& step = m.encryption.steps[static_cast<std::size_t>(k)];
        const int d = m.MirrorState(k);
        const std::string made =
            k == 0 ? "input"
                   : "round " + std::to_string(step.round) + " " + LayerName(step.layer, false);
        std::string mirror = std::to_string(d);
        if (k == 0) {
            mirror += " (the result)";
        } else {
            const int undo = states - k;
            mirror += "; step " + std::to_string(undo) + ", " +
                      LayerName(m.decryption.steps[static_cast<std::size_t>(undo)].layer, true);
        }
        if (!m.statesMatch[static_cast<std::size_t>(d)]) {
            mirror +=
                " (DIFFERS: " + BlockHex(m.decryption.steps[static_cast<std::size_t>(d)].block) +
                ")";
        }
        text += PadLeft(std::to_string(k), 5) + "  " + PadRight(made, 22) + BlockHex(step.block) +
                "  " + mirror + "\n";
    }
    return text;
}

}  // namespace

std::string RenderMirror(const MirroredTrace& mirror, OutputFormat format) {
    return format == OutputFormat::Json ? MirrorJson(mirror) : MirrorText(mirror);
}

std::string RenderKeyTables(const KeyTableListing& listing, OutputFormat format) {
    return format == OutputFormat::Json ? KeyTablesJson(listing) : KeyTablesText(listing);
}

std::string RenderComparison(const BlockComparison& comparison, OutputFormat format) {
    return format == OutputFormat::Json ? ComparisonJson(comparison) : ComparisonText(comparison);
}

ModePatterns ReadModePatterns(InputFile& in, std::shared_ptr<const KeyTables> key, CipherMode mode,
                              int fixedRounds, std::shared_ptr<TemporaryFiles> files,
                              unsigned threads) {
    return WithPatternsErrors(in, [&] {
        ModeEncryptor encryptor(std::move(key), mode, fixedRounds);
        BlockPatternLimits limits;
        limits.threads = threads;
        BlockPatternFinder plain(limits, files);
        BlockPatternFinder cipher(limits, files);
        std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
        // Read gives fewer bytes than asked only at the end, so every piece before the last is
        // whole blocks.
        while (const std::size_t got = in.Read(buffer.data(), buffer.size())) {
            plain.Add(buffer.data(), got);
            const std::size_t blocks = got / BlockSize;
            encryptor.Encrypt(buffer.data(), buffer.data(), blocks);
            cipher.Add(buffer.data(), got);
        }
        ModePatterns patterns;
        patterns.mode = mode;
        patterns.fixedRounds = mode == CipherMode::Fixed ? fixedRounds : 0;
        patterns.plaintext = plain.Result();
        patterns.ciphertext = cipher.Result();
        return patterns;
    });
}

std::string RenderModePatterns(const ModePatterns& patterns, OutputFormat format) {
    return format == OutputFormat::Json ? ModePatternsJson(patterns) : ModePatternsText(patterns);
}

}  // namespace jiami
