// SPDX-License-Identifier: MIT
// The work behind `jiami-cli sbox`, `compare`, `patterns --mode` and `mirror`: the models of
// analysis/ that the lab's inspector, comparison, modes and mirror show, as text for people or as
// one JSON object for programs. None of them shows the key itself (seed, schedule).
#pragma once

#include <memory>
#include <string>

#include "analysis/block_comparison.h"
#include "analysis/cipher_modes.h"
#include "analysis/mirrored_trace.h"
#include "analysis/unit_inspector.h"
#include "cipher/cipher.h"
#include "cli/analysis_commands.h"
#include "commands/files.h"

namespace jiami {

// The S-box and its inverse as 16x16 tables (row the high hex digit, column the low), the bit
// permutation both ways, and the S-box's fixed points.
std::string RenderKeyTables(const KeyTableListing& listing, OutputFormat format);

// Every step of the two traces: the layer, both states, their XOR and the bits that differ.
std::string RenderComparison(const BlockComparison& comparison, OutputFormat format);

// Reads all of `in` (a file or standard input), encrypts its whole blocks in `mode`, and finds
// the repeated blocks of both the bytes read and their encryption, keeping them in `files`
// beyond what fits in memory.
ModePatterns ReadModePatterns(InputFile& in, std::shared_ptr<const KeyTables> key, CipherMode mode,
                              int fixedRounds, std::shared_ptr<TemporaryFiles> files,
                              unsigned threads = 0);

std::string RenderModePatterns(const ModePatterns& patterns, OutputFormat format);

// Every encryption state beside the decryption state equal to it, and which decryption step
// undoes which encryption step.
std::string RenderMirror(const MirroredTrace& mirror, OutputFormat format);

}  // namespace jiami
