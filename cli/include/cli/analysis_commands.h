// SPDX-License-Identifier: MIT
// The work behind `jiami-cli trace`, `avalanche`, `key` and `patterns`: what they compute and
// how they show it, as text for people or as one JSON object for programs. None of them shows
// the key itself (seed, schedule), only what was asked about its tables.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "analysis/avalanche.h"
#include "analysis/block_patterns.h"
#include "analysis/key_facts.h"
#include "analysis/trace.h"
#include "cipher/cipher.h"
#include "cli/arguments.h"
#include "commands/errors.h"
#include "commands/files.h"
#include "commands/temporary_files.h"

namespace jiami {

enum class OutputFormat { Text, Json };

// The block to trace: BLOCK as 16 hex digits (byte 0 first), or `gbkText` (GBK bytes, as
// CommandLineToGbk makes of what was typed) padded with spaces; neither gives the start-up sample
// "xxxxxxxx". Raises UsageError for both at once, a BLOCK that is not 16 hex digits, and a
// text longer than 8 bytes.
Block TraceInput(const std::optional<std::string>& blockHex,
                 const std::optional<std::string>& gbkText);

// Every state as an 8x8 bit matrix with its bytes and its column values, each substitution's
// fired units, and a header naming the round count and why.
std::string RenderTrace(const BlockTrace& trace, OutputFormat format);

// The round counts with the mean bits changed and a bar, and the strict avalanche matrix.
std::string RenderAvalanche(const AvalancheStatistics& statistics, std::uint64_t seed,
                            OutputFormat format);

// The S-box's fixed points, the permutation's fixed bits and cycles, the round count of each
// block index mod 7.
std::string RenderKeyFacts(const KeyFacts& facts, OutputFormat format);

// The temporary files in which patterns keeps what does not fit in memory: in `folder`, nameless
// and 0600, and never filling its file system (commands/temporary_files.h).
std::shared_ptr<TemporaryFiles> PatternsTemporaryFiles(
    const std::filesystem::path& folder = TemporaryFolderPath());

// Runs `find`, a search for patterns over `in`, giving its temporary files' errors as IoError
// naming their folder ("Disk full" among them) and memory running out as OutOfMemoryError.
template <typename Find>
auto WithPatternsErrors(const InputFile& in, const Find& find) {
    try {
        return find();
    } catch (const BlockPatternsFileError& e) {
        // An endless input (a device) ends when the files would fill the disk.
        throw IoError(e.code().value(), e.Path());
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError(in.Path());
    }
}

// Reads all of `in` (a file or standard input) and finds its repeated blocks, keeping them in
// `files` beyond what fits in memory and sorting those on `threads` threads (0: one per
// processor).
BlockPatterns ReadBlockPatterns(InputFile& in, std::shared_ptr<TemporaryFiles> files,
                                unsigned threads = 0);

std::string RenderBlockPatterns(const BlockPatterns& patterns, OutputFormat format);

}  // namespace jiami
