// SPDX-License-Identifier: MIT
#include "cli/transform.h"

#include <algorithm>
#include <array>
#include <string>

#include "cipher/cipher.h"
#include "commands/block_rules.h"
#include "commands/errors.h"

namespace jiami {

namespace {

// The block stream keeps a few chunks per thread in flight (being read, transformed, written).
constexpr std::size_t ChunksInFlightPerThread = 3;
constexpr std::size_t ChunkBudget = std::size_t{24} << 20;
constexpr std::size_t SmallestChunk = std::size_t{64} << 10;
// Larger chunks measured slower: 1 MiB writes into the page cache cost the kernel more time
// per byte than half a megabyte does (2 GiB to a file, one thread).
constexpr std::size_t LargestChunk = std::size_t{512} << 10;

}  // namespace

StreamOptions BoundedStreamOptions(unsigned threads) {
    StreamOptions options;
    options.threads = threads;
    const std::size_t n = threads != 0 ? threads : UsableProcessors();
    const std::size_t chunk =
        std::clamp(ChunkBudget / (ChunksInFlightPerThread * n), SmallestChunk, LargestChunk);
    options.chunkBytes = static_cast<std::size_t>(WholeBlockBytes(chunk));
    return options;
}

std::string NotWholeBlocksMessage(std::uint64_t length) {
    return "the input is " + std::to_string(length) +
           " bytes, not a whole number of 8-byte blocks; use --pad to pad it with spaces";
}

void EncryptStream(InputFile& in, Writer& out, const KeyTables& key, bool pad,
                   const StreamOptions& options) {
    const StreamResult result = TransformStream(in, out, key, Direction::Encrypt, options);
    if (!pad) {
        if (!result.tail.empty()) {
            throw DataError(NotWholeBlocksMessage(result.blocks * BlockSize + result.tail.size()),
                            in.Path());
        }
        return;
    }
    // The tail and its 1 to 8 spaces always make exactly one block, the last.
    Block last = *SpacePaddedBlock(result.tail);
    EncryptBlocks(key, last.data(), last.data(), 1, result.blocks);
    out.Write(last.data(), last.size());
    if (options.progress) {
        options.progress((result.blocks + 1) * BlockSize);
    }
}

std::size_t DecryptStream(InputFile& in, Writer& out, const KeyTables& key,
                          const StreamOptions& options) {
    return TransformStream(in, out, key, Direction::Decrypt, options).tail.size();
}

void RaiseTrailingBytes(const InputFile& in, std::size_t trailing) {
    throw DataError(TrailingBytesMessage(trailing), in.Path());
}

}  // namespace jiami
