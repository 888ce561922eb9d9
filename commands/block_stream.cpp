// SPDX-License-Identifier: MIT
#include "commands/block_stream.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "cipher/cipher.h"
#include "commands/block_rules.h"
#include "commands/errors.h"

namespace jiami {

namespace {

// Buffers in flight per worker: one being transformed while the next waits, so that a worker
// never idles while a chunk is read or written; and one more, being read or written.
constexpr std::size_t ChunksPerThread = 2;
// The fewest buffers in the ring, whatever the thread count. With one or two workers the
// reader, the workers and the writer otherwise go in lock step, each waiting for a buffer
// another holds, and writing into the page cache measured twice as costly in the kernel (a
// ring of 3 against 8 buffers of 512 KiB, one thread, 2 GiB).
constexpr std::size_t FewestChunks = 8;

void Transform(const KeyTables& key, Direction direction, std::uint8_t* data,
               std::size_t blockCount, std::uint64_t firstBlockIndex) {
    if (direction == Direction::Encrypt) {
        EncryptBlocks(key, data, data, blockCount, firstBlockIndex);
    } else {
        DecryptBlocks(key, data, data, blockCount, firstBlockIndex);
    }
}

std::size_t WholeChunkBytes(std::size_t chunkBytes) {
    return std::max<std::size_t>(BlockSize, static_cast<std::size_t>(WholeBlockBytes(chunkBytes)));
}

unsigned ThreadCount(unsigned requested) {
    return requested != 0 ? requested : UsableProcessors();
}

// Starts up to `count` threads running `work` into `threads`, as many as the system allows:
// where it refuses one (a process limit, EAGAIN), the rest are not tried. Returns how many
// were started.
template <typename Work>
unsigned StartThreads(std::vector<std::thread>& threads, unsigned count, const Work& work) {
    unsigned started = 0;
    for (; started < count; ++started) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    return started;
}

// One chunk read from the input: its whole blocks, and the bytes after them when the input
// ended inside a block.
struct Chunk {
    std::vector<std::uint8_t> data;
    std::size_t wholeBytes = 0;
    std::uint64_t firstBlockIndex = 0;
    bool transformed = false;
};

// Reads the input chunk by chunk, in order. A regular file is read to the size it had when
// the stream began: one that shrinks meanwhile fails the stream rather than leaving blocks
// out, and what is appended meanwhile is not read.
class ChunkReader {
  public:
    ChunkReader(InputFile& in, std::size_t chunkBytes, std::optional<std::uint64_t> size)
        : in_(in), chunkBytes_(chunkBytes), left_(size) {}

    // Reads the next chunk into `chunk`; false when the input had no whole block more. The
    // bytes after the last whole block are kept for Tail().
    bool Next(Chunk& chunk) {
        if (ended_) {
            return false;
        }
        const std::size_t want =
            left_ ? static_cast<std::size_t>(std::min<std::uint64_t>(*left_, chunkBytes_))
                  : chunkBytes_;
        chunk.data.resize(chunkBytes_);
        const std::size_t got = in_.Read(chunk.data.data(), want);
        if (left_) {
            if (got != want) {
                throw DataError("the file changed size while it was being read", in_.Path());
            }
            *left_ -= got;
            ended_ = *left_ == 0;
        } else {
            ended_ = got < want;
        }
        chunk.wholeBytes = static_cast<std::size_t>(WholeBlockBytes(got));
        chunk.firstBlockIndex = blocks_;
        chunk.transformed = false;
        blocks_ += chunk.wholeBytes / BlockSize;
        tail_.assign(chunk.data.begin() + static_cast<std::ptrdiff_t>(chunk.wholeBytes),
                     chunk.data.begin() + static_cast<std::ptrdiff_t>(got));
        if (chunk.wholeBytes == 0) {
            ended_ = true;
        }
        return chunk.wholeBytes > 0;
    }

    bool Ended() const { return ended_; }
    const std::string& Tail() const { return tail_; }

  private:
    InputFile& in_;
    std::size_t chunkBytes_;
    std::optional<std::uint64_t> left_;  // bytes still to read of a regular file
    std::uint64_t blocks_ = 0;
    bool ended_ = false;
    std::string tail_;
};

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
                                   std::size_t chunkBytes, std::optional<std::uint64_t> size) {
    StreamResult result;
    ChunkReader reader(in, chunkBytes, size);
    Chunk chunk;
    while (reader.Next(chunk)) {
        Transform(key, direction, chunk.data.data(), chunk.wholeBytes / BlockSize,
                  chunk.firstBlockIndex);
        WriteChunk(out, chunk, options, result);
    }
    result.tail = reader.Tail();
    return result;
}

// The pipeline: a reading thread reads chunks in order into a ring of buffers, the workers
// transform whatever has been read, and the calling thread writes the chunks out in order,
// each in one large write. Reading, transforming and writing go on at once, and one thread
// alone writes: a file's writes each take its lock, which several writers would queue on. A
// buffer is read into again only after it has been written, which bounds the memory whatever
// the input size.
class Pipeline {
  public:
    Pipeline(InputFile& in, const KeyTables& key, Direction direction, unsigned threads,
             std::size_t chunkBytes, std::optional<std::uint64_t> size)
        : key_(key),
          direction_(direction),
          reader_(in, chunkBytes, size),
          ring_(std::max<std::size_t>(threads * ChunksPerThread + 1, FewestChunks)) {
        for (Chunk& chunk : ring_) {
            chunk.data.reserve(chunkBytes);
        }
        try {
            // The threads wait for Go, so that none has begun when not all can be started.
            if (StartThreads(threads_, 1, [this] { Read(); }) == 1 &&
                StartThreads(threads_, threads, [this] { Work(); }) > 0) {
                started_ = true;
            }
        } catch (...) {
            Stop();  // the threads already started must not outlive a failed construction
            throw;
        }
        if (!started_) {
            Stop();
        }
    }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Also on the way out of an exception from writing: the threads finish the chunk they
    // hold, take no other, and are joined before the buffers go.
    ~Pipeline() { Stop(); }

    // Whether the reading thread and at least one worker are running. Where the system
    // refused them, none is.
    bool Started() const { return started_; }

    // Writes every chunk in order on the calling thread, as it is transformed; the first
    // failure of any thread ends it.
    StreamResult Run(Writer& out, const StreamOptions& options) {
        {
            std::lock_guard lock(mutex_);
            go_ = true;
        }
        chunkRead_.notify_all();
        chunkWritten_.notify_all();
        StreamResult result;
        for (std::uint64_t next = 0;; ++next) {
            Chunk& chunk = Slot(next);
            {
                std::unique_lock lock(mutex_);
                chunkDone_.wait(lock, [&] {
                    return failure_ || chunk.transformed || (readAll_ && next == read_);
                });
                if (failure_) {
                    std::rethrow_exception(failure_);
                }
                if (!chunk.transformed) {
                    result.tail = reader_.Tail();
                    return result;
                }
            }
            WriteChunk(out, chunk, options, result);
            {
                std::lock_guard lock(mutex_);
                chunk.transformed = false;
                written_ = next + 1;
            }
            chunkWritten_.notify_one();
        }
    }

  private:
    Chunk& Slot(std::uint64_t sequence) { return ring_[sequence % ring_.size()]; }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        chunkRead_.notify_all();
        chunkWritten_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

    void Fail(std::exception_ptr failure) {
        {
            std::lock_guard lock(mutex_);
            if (!failure_) {
                failure_ = failure;
            }
            stopping_ = true;
        }
        chunkRead_.notify_all();
        chunkWritten_.notify_all();
        chunkDone_.notify_all();
    }

    // The reading thread: each chunk into the next buffer once that has been written.
    void Read() {
        try {
            for (std::uint64_t next = 0;; ++next) {
                Chunk& chunk = Slot(next);
                {
                    std::unique_lock lock(mutex_);
                    chunkWritten_.wait(
                        lock, [&] { return stopping_ || (go_ && next - written_ < ring_.size()); });
                    if (stopping_) {
                        return;
                    }
                }
                const bool got = reader_.Next(chunk);  // only this thread touches a free slot
                {
                    std::lock_guard lock(mutex_);
                    if (got) {
                        queue_.push_back(&chunk);
                        read_ = next + 1;
                    }
                    readAll_ = reader_.Ended();
                }
                chunkRead_.notify_one();
                chunkDone_.notify_all();  // the writer may be waiting for the end
                if (!got || reader_.Ended()) {
                    return;
                }
            }
        } catch (...) {
            Fail(std::current_exception());
        }
    }

    void Work() {
        for (;;) {
            Chunk* chunk;
            {
                std::unique_lock lock(mutex_);
                chunkRead_.wait(lock, [this] { return stopping_ || (go_ && !queue_.empty()); });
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
    ChunkReader reader_;  // the reading thread's alone once started
    std::vector<Chunk> ring_;
    std::vector<std::thread> threads_;
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable chunkRead_;     // a chunk is queued, or the threads may go
    std::condition_variable chunkDone_;     // a chunk is transformed, or the input has ended
    std::condition_variable chunkWritten_;  // a buffer is free again
    std::deque<Chunk*> queue_;              // chunks read and not yet taken by a worker
    std::uint64_t read_ = 0;                // chunks read
    std::uint64_t written_ = 0;             // chunks written
    bool readAll_ = false;
    bool go_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
};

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

    const Block& Last() const { return last_; }

  private:
    Writer& out_;
    Block last_{};  // zeros until a block has been written
};

}  // namespace

unsigned UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        if (const int count = CPU_COUNT(&set); count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    // More processors than the set holds (EINVAL), or none reported: the machine's count.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string TrailingBytesMessage(std::size_t count) {
    const bool one = count == 1;
    return std::to_string(count) + (one ? " byte at the end is" : " bytes at the end are") +
           " not a whole 8-byte block and " + (one ? "was" : "were") + " not decrypted";
}

StreamResult TransformStream(InputFile& in, Writer& out, const KeyTables& key, Direction direction,
                             const StreamOptions& options) {
    const std::size_t chunkBytes = WholeChunkBytes(options.chunkBytes);
    unsigned threads = ThreadCount(options.threads);
    // No more workers than there are chunks to share out; an input of one chunk is done on
    // this thread. Otherwise even a single worker pays: reading and writing go on beside it.
    // (Files in /proc report a size of 0 whatever they hold, so 0 says nothing.)
    std::optional<std::uint64_t> size = in.RegularFileSize();
    if (size == 0) {
        size.reset();
    }
    if (size) {
        const std::uint64_t chunks = (*size + chunkBytes - 1) / chunkBytes;
        if (chunks <= 1) {
            return TransformOnThisThread(in, out, key, direction, options, chunkBytes, size);
        }
        threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, chunks));
    }
    Pipeline pipeline(in, key, direction, threads, chunkBytes, size);
    if (!pipeline.Started()) {
        // The system would start no more threads (a process limit): this one does it all.
        return TransformOnThisThread(in, out, key, direction, options, chunkBytes, size);
    }
    return pipeline.Run(out, options);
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
        throw DataError(TrailingBytesMessage(tailSize), inputPath, FileInMessage::Prefix);
    }
}

}  // namespace jiami
