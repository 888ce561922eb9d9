// SPDX-License-Identifier: MIT
#include "analysis/report.h"

#include <cstddef>
#include <string>

#include "analysis/block_bits.h"
#include "analysis/text_format.h"

namespace jiami {

namespace {

// Rows are bytes, columns are bits (bit 0 on the left), then each byte in hex and each column's
// value below its column.
std::string Matrix(const Block& block) {
    // Each cell below is three characters wide after a ten-character label, which holds because
    // the row number is a single digit.
    std::string text = "          c0 c1 c2 c3 c4 c5 c6 c7   byte\n";
    for (std::size_t r = 0; r < BlockSize; ++r) {
        text += "    row " + std::to_string(r) + " ";
        for (int c = 0; c < 8; ++c) {
            text += "  ";
            // The shift puts bit c into the low place, so the bits print low to high: byte 0x05
            // gives 1 0 1 0 0 0 0 0, the reverse of how binary is usually written.
            text += ((block[r] >> c) & 1) ? '1' : '0';
        }
        text += "   ";
        text += Hex2(block[r]);
        text += '\n';
    }
    text += "    column";
    for (int c = 0; c < 8; ++c) {
        text += ' ';
        // Reads across the rows instead of along one: a column set only in rows 0 and 2 has the
        // value 5.
        text += Hex2(ColumnValue(block, c));
    }
    return text + "\n";
}

// The direction comes from the trace and the round from the step, so the same layer gets its
// forward or inverse name. The input has no round in its title.
std::string StepTitle(const BlockTrace& trace, const TraceStep& step) {
    const bool encrypt = trace.direction == TraceDirection::Encrypt;
    switch (step.layer) {
        case TraceLayer::Input:
            return encrypt ? "plaintext" : "ciphertext";
        case TraceLayer::Substitute:
            return "round " + std::to_string(step.round) + ": " +
                   (encrypt ? "column substitution" : "inverse column substitution");
        case TraceLayer::Permute:
            return "round " + std::to_string(step.round) + ": " +
                   (encrypt ? "bit permutation" : "inverse bit permutation");
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new layer is not handled here.
    return "";
}

}  // namespace

std::string TraceReport(const BlockTrace& trace) {
    const bool encrypt = trace.direction == TraceDirection::Encrypt;
    const std::string index = std::to_string(trace.blockIndex);
    const std::string digit = std::to_string(trace.scheduleDigit);
    const std::string rounds = std::to_string(trace.rounds);
    std::string text = "block " + index + ", " + (encrypt ? "encrypt" : "decrypt") + ", " + rounds +
                       (trace.rounds == 1 ? " round" : " rounds") + " (schedule digit " + digit +
                       ")\n";
    text += "The index mod 7 = ";
    text += std::to_string(trace.blockIndex % ScheduleLength) +
            " picks the digit, and substitutions = digit + 1:\nindex " + index +
            ": schedule digit " + digit + ", " + rounds +
            (trace.rounds == 1 ? " substitution" : " substitutions") + "\n";
    text +=
        "Each state: row r is byte r, column c is bit c (bit 0 on the left); a column\n"
        "read downwards, row 0 as the low bit, is the column's value. In a substitution\n"
        "each column's value goes in, the network's unit for that value fires (its sum\n"
        "reaches 8, every other unit stays at 6 or below) and gives the value out.\n";
    for (std::size_t s = 0; s < trace.steps.size(); ++s) {
        const TraceStep& step = trace.steps[s];
        text += '\n';
        text +=
            std::to_string(s) + ". " + StepTitle(trace, step) + ": " + BlockHex(step.block) + "\n";
        if (step.layer == TraceLayer::Substitute) {
            text += "    in -> out   ";
            for (const ColumnTrace& column : step.columns) {
                text += ' ';
                text += Hex2(column.in);
                text += "->";
                text += Hex2(column.out);
            }
            text += "\n    fired unit  ";
            for (const ColumnTrace& column : step.columns) {
                text += ' ';
                text += PadLeft(Hex2(column.firedUnit), 6);  // numbered in hex, as the lab does
            }
            text += "\n    others <=   ";
            for (const ColumnTrace& column : step.columns) {
                text += ' ';
                text += PadLeft(std::to_string(column.otherMaxSum), 6);
            }
            text += "\n";
        }
        text += Matrix(step.block);
    }
    text += encrypt ? "\nciphertext " : "\nplaintext ";
    text += BlockHex(trace.Result()) + "\n";
    return text;
}

// Joins the JSON by hand without escaping, which works while the strings put in are fixed names
// and hex digits. Any free text added here would need escaping.
std::string TraceReportJson(const BlockTrace& trace) {
    std::string text = "{\"direction\": \"";
    text += trace.direction == TraceDirection::Encrypt ? "encrypt" : "decrypt";
    // The index is written as a full 64-bit integer; a reader that parses numbers as doubles loses
    // exactness above 2^53.
    text += "\", \"index\": " + std::to_string(trace.blockIndex) +
            ", \"rounds\": " + std::to_string(trace.rounds) + ", \"steps\": [";
    for (std::size_t s = 0; s < trace.steps.size(); ++s) {
        const TraceStep& step = trace.steps[s];
        // The separator goes before each element, so no comma trails after the last one, which
        // JSON forbids.
        text += s == 0 ? "\n  " : ",\n  ";
        text += "{\"layer\": \"" + std::string(TraceLayerName(step.layer)) +
                "\", \"round\": " + std::to_string(step.round) + ", \"block\": \"" +
                BlockHex(step.block) + "\"";
        // The "columns" key exists only on substitution steps, so readers must treat it as
        // optional. Its numbers are decimal, unlike the text report's hex.
        if (step.layer == TraceLayer::Substitute) {
            text += ", \"columns\": [";
            for (std::size_t c = 0; c < BlockSize; ++c) {
                const ColumnTrace& column = step.columns[c];
                text += (c == 0 ? "" : ", ");
                text += "{\"in\": " + std::to_string(column.in) +
                        ", \"fired\": " + std::to_string(column.firedUnit) +
                        ", \"otherMax\": " + std::to_string(column.otherMaxSum) +
                        ", \"out\": " + std::to_string(column.out) + "}";
            }
            text += "]";
        }
        text += "}";
    }
    return text + "\n]}\n";
}

}  // namespace jiami
