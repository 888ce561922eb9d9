// SPDX-License-Identifier: MIT
#include "commands/block_stream.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/errors.h"
#include "commands/files.h"
#include "flow_support.h"
#include "support/child_process.h"
#include "support/test_files.h"

namespace jiami::test {
namespace {

// Collects what is written; `beforeWrite` may inspect or refuse each write. Made `positional`,
// it takes writes at offsets (from several threads), as a file being made does.
class MemoryWriter final : public Writer {
  public:
    explicit MemoryWriter(bool positional = false) : positional_(positional) {}

    using Writer::Write;
    void Write(const std::uint8_t* data, std::size_t size) override {
        std::lock_guard lock(mutex_);
        if (beforeWrite) {
            beforeWrite(size);
        }
        bytes.append(reinterpret_cast<const char*>(data), size);
    }
    const std::filesystem::path& Path() const noexcept override { return path_; }

    bool WritesAt() const noexcept override { return positional_; }
    void WriteAt(const std::uint8_t* data, std::size_t size, std::uint64_t offset) override {
        ASSERT_TRUE(positional_);
        std::lock_guard lock(mutex_);
        if (beforeWrite) {
            beforeWrite(size);
        }
        EXPECT_LE(offset + size, bytes.size()) << "a write at an offset extends the file";
        bytes.resize(std::max<std::size_t>(bytes.size(), offset + size));
        std::memcpy(bytes.data() + offset, data, size);
    }
    void Resize(std::uint64_t size) override {
        ASSERT_TRUE(positional_);
        std::lock_guard lock(mutex_);
        bytes.resize(size, '\xee');
    }

    std::string bytes;
    std::function<void(std::size_t size)> beforeWrite;

  private:
    bool positional_;
    std::mutex mutex_;
    std::filesystem::path path_ = "memory";
};

class BlockStreamTest : public ::testing::Test {
  protected:
    TempFolder folder_;
};

const char* Name(Direction direction) {
    return direction == Direction::Encrypt ? "encrypt" : "decrypt";
}

// ---- TransformStream ----

struct StreamCase {
    std::size_t size;
    std::size_t chunkBytes;
    unsigned threads;  // 0: one per usable processor
};

TEST_F(BlockStreamTest, TransformStreamMatchesTheBlockLoopForAnyChunkingAndThreadCount) {
    // Small chunks cross many chunk edges cheaply; the block index must count on over each.
    const StreamCase cases[] = {
        {0, 64, 1},
        {0, 64, 4},
        {8, 64, 1},
        {8, 64, 4},
        {8192, 64, 1},
        {8192, 64, 4},
        {8192, 8192, 3},
        {8192 + 5, 64, 4},
        {8192 + 7, 1000, 1},
        {3 << 20, 4096, 1},
        {(3 << 20) + 3, 4096, 5},
        {(3 << 20) + 1, 1 << 20, 0},
    };
    // Every input is a prefix of one of two, and so is its expected output. The block loop is
    // slow (the network runs per block): for the large input the reference is one bulk call
    // over the whole buffer, which the cipher's own tests hold to the block loop.
    const std::string small = RandomBytes(8192 + 7);
    const std::string large = RandomBytes((3 << 20) + 3);
    std::map<Direction, std::string> smallExpected;
    std::map<Direction, std::string> largeExpected;
    for (Direction direction : {Direction::Encrypt, Direction::Decrypt}) {
        smallExpected[direction] = BlockByBlock(small, direction);
        std::string& bulk = largeExpected[direction];
        bulk.assign(large, 0, large.size() / BlockSize * BlockSize);
        if (direction == Direction::Encrypt) {
            EncryptBlocks(DefaultKey(), Bytes(bulk), Bytes(bulk), bulk.size() / BlockSize, 0);
        } else {
            DecryptBlocks(DefaultKey(), Bytes(bulk), Bytes(bulk), bulk.size() / BlockSize, 0);
        }
    }
    for (const StreamCase& c : cases) {
        const bool isSmall = c.size <= small.size();
        const std::string input = (isSmall ? small : large).substr(0, c.size);
        const std::filesystem::path path = folder_ / "input";
        WriteFile(path, input);
        const std::size_t whole = c.size / BlockSize * BlockSize;
        for (Direction direction : {Direction::Encrypt, Direction::Decrypt}) {
            SCOPED_TRACE(::testing::Message() << Name(direction) << " size " << c.size << " chunk "
                                              << c.chunkBytes << " threads " << c.threads);
            const std::string expected =
                (isSmall ? smallExpected : largeExpected)[direction].substr(0, whole);

            for (bool positional : {false, true}) {
                SCOPED_TRACE(positional ? "a writer that takes writes at offsets"
                                        : "in order only");
                InputFile in(path);
                MemoryWriter out(positional);
                std::vector<std::uint64_t> progress;
                bool progressOnOtherThread = false;
                StreamOptions options;
                options.threads = c.threads;
                options.chunkBytes = c.chunkBytes;
                const std::thread::id caller = std::this_thread::get_id();
                options.progress = [&](std::uint64_t done) {
                    progressOnOtherThread |= std::this_thread::get_id() != caller;
                    progress.push_back(done);
                };
                StreamResult result = TransformStream(in, out, DefaultKey(), direction, options);

                EXPECT_TRUE(out.bytes == expected) << "output differs from the block loop";
                EXPECT_EQ(result.blocks, whole / BlockSize);
                EXPECT_EQ(result.tail, input.substr(whole));
                EXPECT_FALSE(progressOnOtherThread);
                EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
                EXPECT_EQ(progress.empty() ? 0 : progress.back(), whole);
            }
        }
    }
}

// A pipe delivers a few bytes at a time; only the real end of the input may end a block.
TEST_F(BlockStreamTest, TransformStreamReadsAPipeDeliveringOddPieces) {
    const std::string input = RandomBytes(20003);
    std::string expected = input.substr(0, 20000);
    EncryptBlocks(DefaultKey(), Bytes(expected), Bytes(expected), 20000 / BlockSize, 0);
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(::testing::Message() << "threads " << threads);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::thread feeder([&] {
            const std::size_t pieces[] = {1, 3, 5, 7, 11, 4093};
            std::size_t at = 0;
            for (std::size_t k = 0; at < input.size(); ++k) {
                std::size_t n = std::min(pieces[k % std::size(pieces)], input.size() - at);
                if (::write(fds[1], input.data() + at, n) != static_cast<ssize_t>(n)) {
                    break;
                }
                at += n;
            }
            ::close(fds[1]);
        });
        {
            InputFile in("/proc/self/fd/" + std::to_string(fds[0]));
            ::close(fds[0]);
            MemoryWriter out;
            StreamOptions options;
            options.threads = threads;
            options.chunkBytes = 256;
            StreamResult result =
                TransformStream(in, out, DefaultKey(), Direction::Encrypt, options);
            EXPECT_TRUE(out.bytes == expected);
            EXPECT_EQ(result.tail, input.substr(20000));
        }
        feeder.join();
    }
}

// Reading runs no further ahead of writing than a few chunks per thread, whatever the input
// size: at every write, what the feeder has got into the pipe is bounded by what has been
// written plus the pipeline's buffers plus the pipe's own capacity.
TEST_F(BlockStreamTest, TransformStreamReadsAheadOnlyAFewChunksPerThread) {
    constexpr std::size_t InputBytes = 8 << 20;
    constexpr std::size_t Chunk = 4096;
    constexpr unsigned Threads = 2;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const auto pipeCapacity = static_cast<std::size_t>(::fcntl(fds[0], F_GETPIPE_SZ));
    std::atomic<std::size_t> fed{0};
    std::thread feeder([&] {
        const std::string piece = RandomBytes(Chunk);
        while (fed < InputBytes) {
            if (::write(fds[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
                break;
            }
            fed += piece.size();
        }
        ::close(fds[1]);
    });
    std::size_t worstAhead = 0;
    {
        InputFile in("/proc/self/fd/" + std::to_string(fds[0]));
        ::close(fds[0]);
        MemoryWriter out;
        std::size_t written = 0;
        out.beforeWrite = [&](std::size_t size) {
            // The feeder counts a piece just after the reader may have taken it.
            const std::size_t got = fed.load();
            worstAhead = std::max(worstAhead, got > written ? got - written : 0);
            written += size;
            out.bytes.clear();  // keeps the test's own memory small
        };
        StreamOptions options;
        options.threads = Threads;
        options.chunkBytes = Chunk;
        StreamResult result = TransformStream(in, out, DefaultKey(), Direction::Encrypt, options);
        EXPECT_EQ(result.blocks, InputBytes / BlockSize);
        EXPECT_EQ(written, InputBytes);
    }
    feeder.join();
    EXPECT_LE(worstAhead, (4 * Threads + 2) * Chunk + pipeCapacity);
}

// A failing read or write ends the stream with its error; the workers stop and are joined
// (a hang, a crash or a sanitizer report would show that they were not).
TEST_F(BlockStreamTest, TransformStreamPassesOnReadAndWriteErrorsFromThePipeline) {
    const std::filesystem::path path = folder_ / "input";
    WriteFile(path, RandomBytes(64 * 1024));
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(::testing::Message() << "threads " << threads);
        StreamOptions options;
        options.threads = threads;
        options.chunkBytes = 256;

        InputFile in(path);
        MemoryWriter out;
        int writes = 0;
        out.beforeWrite = [&](std::size_t) {
            if (++writes == 3) {
                throw IoError(ENOSPC, out.Path());
            }
        };
        try {
            TransformStream(in, out, DefaultKey(), Direction::Encrypt, options);
            ADD_FAILURE() << "no error from the writer";
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), "Disk full");
        }
        EXPECT_EQ(out.bytes.size(), 2 * 256u);

        // Many chunks are in flight when one fails: the threads stop, and so does reading.
        InputFile again(path);
        MemoryWriter positional(true);
        writes = 0;
        std::size_t bytesWritten = 0;
        positional.beforeWrite = [&](std::size_t size) {
            if (++writes == 3) {
                throw IoError(ENOSPC, positional.Path());
            }
            bytesWritten += size;
        };
        try {
            TransformStream(again, positional, DefaultKey(), Direction::Encrypt, options);
            ADD_FAILURE() << "no error from the writer that takes writes at offsets";
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), "Disk full");
        }
        EXPECT_LT(bytesWritten, 64u * 1024 / 2) << "the workers went on after the failure";

        // Reading /proc/self/mem from address 0 fails with EIO.
        InputFile unreadable("/proc/self/mem");
        MemoryWriter ignored;
        try {
            TransformStream(unreadable, ignored, DefaultKey(), Direction::Decrypt, options);
            ADD_FAILURE() << "no error from the reader";
        } catch (const IoError& e) {
            EXPECT_EQ(e.Errno(), EIO);
        }
        EXPECT_TRUE(ignored.bytes.empty());
    }
}

// A regular file is read to the size it had at the start: one that shrinks meanwhile fails the
// stream, naming it, rather than leaving blocks out.
TEST_F(BlockStreamTest, AnInputThatShrinksMeanwhileFailsTheStream) {
    const std::filesystem::path path = folder_ / "input";
    WriteFile(path, RandomBytes(64 * 1024));
    StreamOptions options;
    options.threads = 4;
    options.chunkBytes = 256;
    InputFile in(path);
    MemoryWriter out(true);
    out.beforeWrite = [&](std::size_t) { std::filesystem::resize_file(path, 1024); };
    try {
        TransformStream(in, out, DefaultKey(), Direction::Encrypt, options);
        ADD_FAILURE() << "no error for the shrunken input";
    } catch (const DataError& e) {
        EXPECT_EQ(e.Path(), path);
        EXPECT_STREQ(e.what(), "the file changed size while it was being read");
    }
}

// The default thread count is the processors this process may use, as `taskset` limits them.
TEST(UsableProcessors, FollowTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(UsableProcessors(), static_cast<unsigned>(CPU_COUNT(&all)));
    for (int count : {1, 2}) {
        const int status = test::RunInChild([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
                if (CPU_ISSET(cpu, &all)) {
                    CPU_SET(cpu, &some);
                    ++kept;
                }
            }
            if (CPU_COUNT(&some) != count || ::sched_setaffinity(0, sizeof some, &some) != 0) {
                return 77;
            }
            return UsableProcessors() == static_cast<unsigned>(count) ? 0 : 1;
        });
        if (status == 77) {
            GTEST_SKIP() << "fewer than " << count << " processors to keep";
        }
        EXPECT_EQ(status, 0) << count << " processors kept";
    }
}

// ---- BlockStream ----

// Encrypting an input that ends inside a block: the n last bytes go through the cipher in
// front of the last 8 - n bytes of the previous block's result (zeros for the first block),
// and only n bytes are written, so the output keeps the input's length.
TEST_F(BlockStreamTest, EncryptTransformsAShortLastBlockWithThePreviousResult) {
    // On the calling thread alone (one chunk), and through the pipeline on four threads, where
    // the previous block's result is the last block of the last chunk written.
    StreamOptions onFourThreads;
    onFourThreads.threads = 4;
    onFourThreads.chunkBytes = 64;
    for (const StreamOptions& options : {StreamOptions{}, onFourThreads}) {
        for (std::size_t size : {0u, 3u, 8u, 13u, 16u, 8u * 100 + 7}) {
            SCOPED_TRACE(::testing::Message()
                         << "size " << size << ", threads " << options.threads);
            const std::string input = RandomBytes(size, size);
            WriteFile(folder_ / "xf.txt", input);
            BlockStream(folder_ / "xf.txt", folder_ / "yf.txt", DefaultKey(), Direction::Encrypt,
                        {}, options);
            const std::string output = ReadFile(folder_ / "yf.txt");
            ASSERT_EQ(output.size(), size);

            const std::size_t whole = size / BlockSize * BlockSize;
            EXPECT_TRUE(output.substr(0, whole) == BlockByBlock(input, Direction::Encrypt));
            if (const std::size_t n = size - whole; n > 0) {
                Block last{};
                if (whole > 0) {
                    std::memcpy(last.data(), output.data() + whole - BlockSize, BlockSize);
                }
                std::memcpy(last.data(), input.data() + whole, n);
                EncryptBlock(DefaultKey(), last.data(), last.data(), whole / BlockSize);
                EXPECT_EQ(output.substr(whole), std::string(last.begin(), last.begin() + n));
            }
        }
    }
}

// A ciphertext that is not whole blocks: every whole block is decrypted and committed, the
// trailing bytes are not written, and the error says how many there were.
TEST_F(BlockStreamTest, DecryptWritesTheWholeBlocksThenReportsTheTrailingBytes) {
    struct Case {
        std::size_t trailing;
        const char* message;
    };
    const Case cases[] = {
        {5, ": 5 bytes at the end are not a whole 8-byte block and were not decrypted"},
        {1, ": 1 byte at the end is not a whole 8-byte block and was not decrypted"},
    };
    const std::string plaintext = RandomBytes(24);
    std::string ciphertext = plaintext;
    EncryptBlocks(DefaultKey(), Bytes(ciphertext), Bytes(ciphertext), 3, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "trailing " << c.trailing);
        const std::filesystem::path yf = folder_ / "yf.txt";
        WriteFile(yf, ciphertext + RandomBytes(c.trailing));
        WriteFile(folder_ / "zf.txt", "old");
        bool loopEnded = false;
        try {
            BlockStream(yf, folder_ / "zf.txt", DefaultKey(), Direction::Decrypt,
                        [&] { loopEnded = true; });
            ADD_FAILURE() << "no error for the trailing bytes";
        } catch (const DataError& e) {
            EXPECT_EQ(e.what(), yf.string() + c.message);
            EXPECT_EQ(e.Path(), yf);
        }
        EXPECT_TRUE(loopEnded);
        EXPECT_TRUE(ReadFile(folder_ / "zf.txt") == plaintext);
    }
}

// A missing input fails before the output is touched.
TEST_F(BlockStreamTest, MissingInputLeavesTheOutputUntouched) {
    WriteFile(folder_ / "zf.txt", "older output");
    bool loopEnded = false;
    try {
        BlockStream(folder_ / "yf.txt", folder_ / "zf.txt", DefaultKey(), Direction::Decrypt,
                    [&] { loopEnded = true; });
        ADD_FAILURE() << "no error for a missing input";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "File not found");
        EXPECT_EQ(e.Path(), folder_ / "yf.txt");
    }
    EXPECT_FALSE(loopEnded);
    EXPECT_EQ(ReadFile(folder_ / "zf.txt"), "older output");
    EXPECT_EQ(Names(folder_.Path()), std::vector<std::string>{"zf.txt"});
}

// The access mode the process holds `path` open with, from /proc; -1 when it is not open.
int OpenAccessMode(const std::filesystem::path& path) {
    const std::filesystem::path wanted = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec) != wanted) {
            continue;
        }
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        std::string value;
        while (info >> key >> value) {
            if (key == "flags:") {
                return static_cast<int>(std::stoul(value, nullptr, 8)) & O_ACCMODE;
            }
        }
    }
    return -1;
}

// A read-only ciphertext decrypts: the input is opened for reading only (checked from /proc,
// since root would open a 0444 file for writing too). When the loop has ended the input is
// still open and the output not yet in place.
TEST_F(BlockStreamTest, InputIsOpenedReadOnlyAndLoopEndedRunsBeforeTheCommit) {
    const std::string plaintext = RandomBytes(64);
    std::string ciphertext = plaintext;
    EncryptBlocks(DefaultKey(), Bytes(ciphertext), Bytes(ciphertext), 8, 0);
    const std::filesystem::path yf = folder_ / "yf.txt";
    WriteFile(yf, ciphertext);
    std::filesystem::permissions(yf, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
    WriteFile(folder_ / "zf.txt", "old");

    int modeAtLoopEnd = -2;
    std::string outputAtLoopEnd;
    BlockStream(yf, folder_ / "zf.txt", DefaultKey(), Direction::Decrypt, [&] {
        modeAtLoopEnd = OpenAccessMode(yf);
        outputAtLoopEnd = ReadFile(folder_ / "zf.txt");
    });
    EXPECT_EQ(modeAtLoopEnd, O_RDONLY);
    EXPECT_EQ(outputAtLoopEnd, "old");
    EXPECT_TRUE(ReadFile(folder_ / "zf.txt") == plaintext);
    EXPECT_EQ(Names(folder_.Path()), (std::vector<std::string>{"yf.txt", "zf.txt"}));
}

}  // namespace
}  // namespace jiami::test
