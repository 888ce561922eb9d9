// SPDX-License-Identifier: MIT
#include "analysis/block_patterns.h"

#include <algorithm>
#include <cstring>

#include "analysis/block_bits.h"

namespace jiami {

void BlockPatternFinder::Add(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t take = std::min(size, BlockSize - partialSize_);
        std::memcpy(partial_.data() + partialSize_, data, take);
        partialSize_ += take;
        data += take;
        size -= take;
        if (partialSize_ == BlockSize) {
            blocks_.emplace_back(BlockWord(partial_), blocks_.size());
            partialSize_ = 0;
        }
    }
}

BlockPatterns BlockPatternFinder::Result() const {
    // Sorted by value, then by index: each run of equal blocks is in file order, so each block
    // after the first of a run is a repeat of the one just before it.
    std::sort(blocks_.begin(), blocks_.end());
    BlockPatterns result;
    result.blocks = blocks_.size();
    result.trailingBytes = partialSize_;
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
        if (k > 0 && blocks_[k].first == blocks_[k - 1].first) {
            ++result.repeatedBlocks;
            ++result.distances[blocks_[k].second - blocks_[k - 1].second];
        } else {
            ++result.distinctBlocks;
        }
    }
    return result;
}

BlockPatterns FindBlockPatterns(const std::uint8_t* data, std::size_t size) {
    BlockPatternFinder finder;
    finder.Add(data, size);
    return finder.Result();
}

}  // namespace jiami
