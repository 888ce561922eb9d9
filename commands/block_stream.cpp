// SPDX-License-Identifier: MIT
#include "commands/block_stream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "cipher/cipher.h"
#include "commands/errors.h"

namespace jiami {

namespace {

// Buffers in flight per worker: one being transformed while the next waits, so that a worker
// never idles while the calling thread reads or writes.
constexpr std::size_t ChunksPerThread = 2;

void Transform(const KeyTables& key, Direction direction, std::uint8_t* data,
               std::size_t blockCount, std::uint64_t firstBlockIndex) {
    if (direction == Direction::Encrypt) {
        EncryptBlocks(key, data, data, blockCount, firstBlockIndex);
    } else {
        DecryptBlocks(key, data, data, blockCount, firstBlockIndex);
    }
}

std::size_t WholeChunkBytes(std::size_t chunkBytes) {
    return std::max<std::size_t>(BlockSize, chunkBytes / BlockSize * BlockSize);
}

unsigned ThreadCount(unsigned requested) {
    if (requested == 0) {
        requested = std::thread::hardware_concurrency();
    }
    return std::max(1u, requested);
}

// One chunk read from the input: its whole blocks, and the bytes after them when the input
// ended inside a block.
struct Chunk {
    std::vector<std::uint8_t> data;
    std::size_t wholeBytes = 0;
    std::uint64_t firstBlockIndex = 0;
    bool transformed = false;
};

// Reads the next chunk; returns false when the input had nothing more. A read returns fewer
// bytes than asked only at the end of the input, so only the last chunk can be short.
bool ReadChunk(InputFile& in, Chunk& chunk, std::size_t chunkBytes, std::uint64_t firstBlockIndex,
               StreamResult& result, bool& ended) {
    chunk.data.resize(chunkBytes);
    std::size_t got = in.Read(chunk.data.data(), chunkBytes);
    ended = got < chunkBytes;
    chunk.wholeBytes = got / BlockSize * BlockSize;
    chunk.firstBlockIndex = firstBlockIndex;
    chunk.transformed = false;
    result.tail.assign(chunk.data.begin() + static_cast<std::ptrdiff_t>(chunk.wholeBytes),
                       chunk.data.begin() + static_cast<std::ptrdiff_t>(got));
    return chunk.wholeBytes > 0;
}

void WriteChunk(Writer& out, const Chunk& chunk, const StreamOptions& options,
                StreamResult& result) {
    out.Write(chunk.data.data(), chunk.wholeBytes);
    result.blocks += chunk.wholeBytes / BlockSize;
    if (options.progress) {
        options.progress(result.blocks * BlockSize);
    }
}

StreamResult TransformOnThisThread(InputFile& in, Writer& out, const KeyTables& key,
                                   Direction direction, const StreamOptions& options,
                                   std::size_t chunkBytes) {
    StreamResult result;
    Chunk chunk;
    bool ended = false;
    while (!ended && ReadChunk(in, chunk, chunkBytes, result.blocks, result, ended)) {
        Transform(key, direction, chunk.data.data(), chunk.wholeBytes / BlockSize,
                  chunk.firstBlockIndex);
        WriteChunk(out, chunk, options, result);
    }
    return result;
}

// The pipeline: the calling thread reads chunks into a ring of buffers and writes them back
// out strictly in order, while the workers transform whatever has been read. A buffer is read
// into again only after it has been written, which bounds the memory whatever the input size.
class Pipeline {
  public:
    Pipeline(const KeyTables& key, Direction direction, unsigned threads, std::size_t chunkBytes)
        : key_(key), direction_(direction), ring_(threads * ChunksPerThread) {
        for (Chunk& chunk : ring_) {
            chunk.data.reserve(chunkBytes);
        }
        workers_.reserve(threads);
        try {
            for (unsigned i = 0; i < threads; ++i) {
                workers_.emplace_back([this] { Work(); });
            }
        } catch (...) {
            Stop();  // the workers already started must not outlive a failed construction
            throw;
        }
    }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Also on the way out of an exception from reading or writing: the workers finish the
    // chunk they hold, take no other, and are joined before the buffers go.
    ~Pipeline() { Stop(); }

    std::size_t Size() const { return ring_.size(); }

    // The slot for sequence number `sequence`; the calling thread alone touches a slot that is
    // not queued.
    Chunk& Slot(std::uint64_t sequence) { return ring_[sequence % ring_.size()]; }

    void Submit(std::uint64_t sequence) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(&Slot(sequence));
        }
        workAvailable_.notify_one();
    }

    Chunk& WaitTransformed(std::uint64_t sequence) {
        Chunk& chunk = Slot(sequence);
        std::unique_lock lock(mutex_);
        chunkDone_.wait(lock, [&] { return chunk.transformed; });
        return chunk;
    }

  private:
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workAvailable_.notify_all();
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }

    void Work() {
        for (;;) {
            Chunk* chunk;
            {
                std::unique_lock lock(mutex_);
                workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) {
                    return;
                }
                chunk = queue_.front();
                queue_.pop_front();
            }
            Transform(key_, direction_, chunk->data.data(), chunk->wholeBytes / BlockSize,
                      chunk->firstBlockIndex);
            {
                std::lock_guard lock(mutex_);
                chunk->transformed = true;
            }
            chunkDone_.notify_all();
        }
    }

    const KeyTables& key_;
    Direction direction_;
    std::vector<Chunk> ring_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable chunkDone_;
    std::deque<Chunk*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

StreamResult TransformInPipeline(InputFile& in, Writer& out, const KeyTables& key,
                                 Direction direction, const StreamOptions& options,
                                 std::size_t chunkBytes, unsigned threads) {
    StreamResult result;
    Pipeline pipeline(key, direction, threads, chunkBytes);
    std::uint64_t nextRead = 0;   // sequence number of the next chunk to read
    std::uint64_t nextWrite = 0;  // and of the next chunk to write
    std::uint64_t blocksRead = 0;
    bool ended = false;
    for (;;) {
        while (!ended && nextRead - nextWrite < pipeline.Size()) {
            Chunk& chunk = pipeline.Slot(nextRead);
            if (!ReadChunk(in, chunk, chunkBytes, blocksRead, result, ended)) {
                break;
            }
            blocksRead += chunk.wholeBytes / BlockSize;
            pipeline.Submit(nextRead++);
        }
        if (nextWrite == nextRead) {
            return result;
        }
        WriteChunk(out, pipeline.WaitTransformed(nextWrite++), options, result);
    }
}

// A regular input of a known size into a file that takes writes at offsets: each worker takes
// the next chunk not yet taken, reads it at its offset, transforms it and writes it at the same
// offset, so no chunk waits for another and no thread does all the reading and writing. Memory
// is one chunk per worker. The input is read to the size it had when the stream began; a read
// that comes back short (the file shrank meanwhile) fails the stream.
class PositionalStream {
  public:
    PositionalStream(InputFile& in, Writer& out, const KeyTables& key, Direction direction,
                     std::size_t chunkBytes, std::uint64_t wholeBytes)
        : in_(in),
          out_(out),
          key_(key),
          direction_(direction),
          chunkBytes_(chunkBytes),
          wholeBytes_(wholeBytes),
          chunks_((wholeBytes + chunkBytes - 1) / chunkBytes) {}

    // Runs `threads` workers to the end; the calling thread reports progress meanwhile.
    void Run(unsigned threads, const std::function<void(std::uint64_t)>& progress) {
        std::vector<std::thread> workers;
        workers.reserve(threads);
        try {
            for (unsigned i = 0; i < threads; ++i) {
                workers.emplace_back([this] { Work(); });
            }
        } catch (...) {
            Stop(std::current_exception());  // the workers already started end soon
        }
        std::uint64_t reported = 0;
        std::unique_lock lock(mutex_);
        const auto unreported = [&] { return progress && !stopped_ && done_ != reported; };
        for (;;) {
            chunkDone_.wait(lock, [&] { return finished_ == workers.size() || unreported(); });
            if (!unreported()) {
                break;  // every worker has ended and its last chunk has been reported
            }
            reported = done_;
            lock.unlock();
            try {
                progress(reported);
            } catch (...) {
                Stop(std::current_exception());
            }
            lock.lock();
        }
        lock.unlock();
        for (std::thread& worker : workers) {
            worker.join();
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

  private:
    void Work() {
        std::vector<std::uint8_t> buffer(chunkBytes_);
        try {
            for (;;) {
                const std::uint64_t chunk = next_.fetch_add(1);
                if (chunk >= chunks_ || stopping_.load()) {
                    break;
                }
                const std::uint64_t offset = chunk * chunkBytes_;
                const auto bytes = static_cast<std::size_t>(
                    std::min<std::uint64_t>(chunkBytes_, wholeBytes_ - offset));
                if (in_.ReadAt(buffer.data(), bytes, offset) != bytes) {
                    throw DataError("the file changed size while it was being read", in_.Path());
                }
                Transform(key_, direction_, buffer.data(), bytes / BlockSize, offset / BlockSize);
                out_.WriteAt(buffer.data(), bytes, offset);
                {
                    std::lock_guard lock(mutex_);
                    done_ += bytes;
                }
                chunkDone_.notify_all();
            }
        } catch (...) {
            Stop(std::current_exception());
        }
        {
            std::lock_guard lock(mutex_);
            ++finished_;
        }
        chunkDone_.notify_all();
    }

    // Keeps the first failure; the workers take no further chunk.
    void Stop(std::exception_ptr failure) {
        stopping_.store(true);
        {
            std::lock_guard lock(mutex_);
            if (!failure_) {
                failure_ = failure;
            }
            stopped_ = true;
        }
        chunkDone_.notify_all();
    }

    InputFile& in_;
    Writer& out_;
    const KeyTables& key_;
    Direction direction_;
    std::size_t chunkBytes_;
    std::uint64_t wholeBytes_;
    std::uint64_t chunks_;
    std::atomic<std::uint64_t> next_ = 0;
    std::atomic<bool> stopping_ = false;
    std::mutex mutex_;
    std::condition_variable chunkDone_;
    std::uint64_t done_ = 0;    // bytes written, in any order
    std::size_t finished_ = 0;  // workers that have ended
    bool stopped_ = false;
    std::exception_ptr failure_;
};

StreamResult TransformAtOffsets(InputFile& in, Writer& out, const KeyTables& key,
                                Direction direction, const StreamOptions& options,
                                std::size_t chunkBytes, unsigned threads, std::uint64_t size) {
    StreamResult result;
    const std::uint64_t wholeBytes = size / BlockSize * BlockSize;
    result.tail.resize(static_cast<std::size_t>(size - wholeBytes));
    if (in.ReadAt(reinterpret_cast<std::uint8_t*>(result.tail.data()), result.tail.size(),
                  wholeBytes) != result.tail.size()) {
        throw DataError("the file changed size while it was being read", in.Path());
    }
    out.Resize(wholeBytes);
    PositionalStream(in, out, key, direction, chunkBytes, wholeBytes)
        .Run(threads, options.progress);
    result.blocks = wholeBytes / BlockSize;
    return result;
}

// Passes bytes on and keeps the last block written, which the encrypt tail rule needs.
class LastBlockKeeper final : public Writer {
  public:
    explicit LastBlockKeeper(Writer& out) : out_(out) {}

    using Writer::Write;
    void Write(const std::uint8_t* data, std::size_t size) override {
        out_.Write(data, size);
        if (size >= BlockSize) {
            std::memcpy(last_.data(), data + size - BlockSize, BlockSize);
        } else if (size > 0) {
            std::memmove(last_.data(), last_.data() + size, BlockSize - size);
            std::memcpy(last_.data() + BlockSize - size, data, size);
        }
    }
    const std::filesystem::path& Path() const noexcept override { return out_.Path(); }

    // Writes at offsets come in any order and from several threads: the last block is the one
    // that ends furthest. (They are whole blocks.)
    bool WritesAt() const noexcept override { return out_.WritesAt(); }
    void WriteAt(const std::uint8_t* data, std::size_t size, std::uint64_t offset) override {
        out_.WriteAt(data, size, offset);
        if (size >= BlockSize) {
            std::lock_guard lock(mutex_);
            if (offset + size >= furthest_) {
                furthest_ = offset + size;
                std::memcpy(last_.data(), data + size - BlockSize, BlockSize);
            }
        }
    }
    void Resize(std::uint64_t size) override { out_.Resize(size); }

    const Block& Last() const { return last_; }

  private:
    Writer& out_;
    Block last_{};  // zeros until a block has been written
    std::mutex mutex_;
    std::uint64_t furthest_ = 0;
};

}  // namespace

std::string TrailingBytesMessage(std::size_t count) {
    const bool one = count == 1;
    return std::to_string(count) + (one ? " byte at the end is" : " bytes at the end are") +
           " not a whole 8-byte block and " + (one ? "was" : "were") + " not decrypted";
}

StreamResult TransformStream(InputFile& in, Writer& out, const KeyTables& key, Direction direction,
                             const StreamOptions& options) {
    std::size_t chunkBytes = WholeChunkBytes(options.chunkBytes);
    unsigned threads = ThreadCount(options.threads);
    // No more workers than there are chunks to share out; an input of one chunk is done on
    // this thread. Otherwise even a single worker pays: reading and writing go on beside it.
    // (Files in /proc report a size of 0 whatever they hold, so 0 says nothing.)
    if (std::optional<std::uint64_t> size = in.RegularFileSize(); size && *size > 0) {
        std::uint64_t chunks = (*size + chunkBytes - 1) / chunkBytes;
        if (chunks <= 1) {
            return TransformOnThisThread(in, out, key, direction, options, chunkBytes);
        }
        threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, chunks));
        // With two workers or more, each reads and writes its own chunks. A single one keeps the
        // pipeline, where reading and writing go on beside it. A worker at offsets holds one
        // chunk where the pipeline holds ChunksPerThread, so its chunks are that much larger
        // (fewer, larger writes to the one file measured faster) for the same memory.
        if (threads > 1 && out.WritesAt()) {
            const std::size_t positionalChunk = ChunksPerThread * chunkBytes;
            const std::uint64_t positionalChunks = (*size + positionalChunk - 1) / positionalChunk;
            threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, positionalChunks));
            if (threads > 1) {
                return TransformAtOffsets(in, out, key, direction, options, positionalChunk,
                                          threads, *size);
            }
        }
    }
    return TransformInPipeline(in, out, key, direction, options, chunkBytes, threads);
}

void BlockStream(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                 const KeyTables& key, Direction direction, const std::function<void()>& loopEnded,
                 const StreamOptions& options) {
    InputFile in(inputPath, InputFile::Accept::RegularFile);
    AtomicFile out(outputPath);
    LastBlockKeeper keeper(out);
    StreamResult result = TransformStream(in, keeper, key, direction, options);

    const std::size_t tailSize = result.tail.size();
    if (direction == Direction::Encrypt && tailSize > 0) {
        // The short last block: its bytes in front of the rest of the previous block's result.
        Block block = keeper.Last();
        std::memcpy(block.data(), result.tail.data(), tailSize);
        EncryptBlocks(key, block.data(), block.data(), 1, result.blocks);
        out.Write(block.data(), tailSize);
    }
    if (loopEnded) {
        loopEnded();
    }
    out.Commit();
    if (direction == Direction::Decrypt && tailSize > 0) {
        throw DataError(inputPath.string() + ": " + TrailingBytesMessage(tailSize), inputPath);
    }
}

}  // namespace jiami
