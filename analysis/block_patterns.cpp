#include "analysis/block_patterns.h"

#include <cstring>

#include "analysis/block_bits.h"

namespace jiami {

namespace {

void AddBlock(const Block& block, BlockPatterns& patterns,
              std::unordered_map<std::uint64_t, std::uint64_t>& lastSeen) {
    const std::uint64_t index = patterns.blocks++;
    auto [it, inserted] = lastSeen.try_emplace(BlockWord(block), index);
    if (inserted) {
        ++patterns.distinctBlocks;
        return;
    }
    ++patterns.repeatedBlocks;
    ++patterns.distances[index - it->second];
    it->second = index;
}

}  // namespace

void BlockPatternFinder::Add(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t take = std::min(size, BlockSize - partialSize_);
        std::memcpy(partial_.data() + partialSize_, data, take);
        partialSize_ += take;
        data += take;
        size -= take;
        if (partialSize_ == BlockSize) {
            AddBlock(partial_, patterns_, lastSeen_);
            partialSize_ = 0;
        }
    }
}

BlockPatterns BlockPatternFinder::Result() const {
    BlockPatterns result = patterns_;
    result.trailingBytes = partialSize_;
    return result;
}

BlockPatterns FindBlockPatterns(const std::uint8_t* data, std::size_t size) {
    BlockPatternFinder finder;
    finder.Add(data, size);
    return finder.Result();
}

}  // namespace jiami
