// SPDX-License-Identifier: MIT
#include "analysis/block_patterns.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "analysis/block_bits.h"

namespace jiami {

using Record = BlockPatternFinder::Record;

namespace {

// The temporary files split the records by 8 bits of the key at a time, the top bits first.
constexpr int PartBits = 8;
constexpr std::size_t Parts = std::size_t{1} << PartBits;
constexpr int KeyBits = 64;
// Records buffered per part before they are written: 256 parts of 64 KiB.
constexpr std::size_t BufferedRecords = 4096;

// splitmix64's finaliser: each step is a bijection, so equal keys are equal blocks.
std::uint64_t Mix(std::uint64_t x) noexcept {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

// The part a key falls into when the first `depth` parts' bits are already used.
std::size_t PartOf(std::uint64_t key, int depth) noexcept {
    return static_cast<std::size_t>(key >> (KeyBits - PartBits * (depth + 1))) & (Parts - 1);
}

// A call that failed without saying why (a short write, a short read) counts as an I/O error.
[[noreturn]] void ThrowFileError(int errnum, const std::filesystem::path& path) {
    throw BlockPatternsFileError(errnum != 0 ? errnum : EIO, path);
}

// A file of records among the temporary files, without a name, so that nothing is left behind
// whatever ends the program and no one else can read it.
class RecordFile {
  public:
    explicit RecordFile(TemporaryFiles& files) : files_(files) {
        const int fd = files.Create();
        file_ = ::fdopen(fd, "w+b");
        if (file_ == nullptr) {
            const int errnum = errno;
            ::close(fd);
            ThrowFileError(errnum, files.Folder());
        }
    }
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile() { std::fclose(file_); }

    void Write(const Record* records, std::size_t count) {
        files_.Claim(count * sizeof(Record));
        if (count > 0 && std::fwrite(records, sizeof(Record), count, file_) != count) {
            ThrowFileError(errno, files_.Folder());
        }
        if (count_ == 0 && count > 0) {
            key_ = records[0].key;
        }
        for (std::size_t i = 0; i < count && oneKey_; ++i) {
            oneKey_ = records[i].key == key_;
        }
        count_ += count;
    }

    // Makes room for `count` records, the next in file order, which `first` begins and which
    // all have the key `first->key` when `oneKey`; returns where they go, for WriteAt.
    std::uint64_t Reserve(const Record* first, std::size_t count, bool oneKey) {
        const std::uint64_t at = count_;
        if (count > 0) {
            if (count_ == 0) {
                key_ = first->key;
            }
            oneKey_ = oneKey_ && oneKey && first->key == key_;
            count_ += count;
        }
        return at;
    }

    // Writes records where Reserve made room; several threads may write at once. A write
    // that stores nothing without saying why counts as a full disk.
    void WriteAt(const Record* records, std::size_t count, std::uint64_t at) const {
        const auto* bytes = reinterpret_cast<const char*>(records);
        std::size_t left = count * sizeof(Record);
        files_.Claim(left);
        auto offset = static_cast<off_t>(at * sizeof(Record));
        while (left > 0) {
            const ssize_t wrote = ::pwrite(::fileno(file_), bytes, left, offset);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                ThrowFileError(wrote < 0 ? errno : ENOSPC, files_.Folder());
            }
            bytes += wrote;
            left -= static_cast<std::size_t>(wrote);
            offset += wrote;
        }
    }

    TemporaryFiles& Files() const { return files_; }

    // Gives the disk space back once the records are elsewhere; the file stays empty.
    void Clear() {
        if (std::fflush(file_) != 0 || ::ftruncate(::fileno(file_), 0) != 0) {
            ThrowFileError(errno, files_.Folder());
        }
        count_ = 0;
    }

    std::uint64_t Count() const { return count_; }
    // Whether every record has the same key (splitting such a file would not shrink it).
    bool OneKey() const { return oneKey_; }

    // Reads the records from the first on, `batch` at a time, into `use`.
    template <typename Use>
    void ReadAll(std::vector<Record>& buffer, std::size_t batch, const Use& use) {
        if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
            ThrowFileError(errno, files_.Folder());
        }
        for (std::uint64_t left = count_; left > 0;) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, batch));
            buffer.resize(want);
            if (std::fread(buffer.data(), sizeof(Record), want, file_) != want) {
                ThrowFileError(errno, files_.Folder());
            }
            use(buffer);
            left -= want;
        }
        if (std::fseek(file_, 0, SEEK_END) != 0) {
            ThrowFileError(errno, files_.Folder());
        }
    }

  private:
    TemporaryFiles& files_;
    std::FILE* file_ = nullptr;
    std::uint64_t count_ = 0;
    std::uint64_t key_ = 0;
    bool oneKey_ = true;
};

// Records spread over Parts files by the part of their key at one depth, buffered.
class PartedFiles {
  public:
    PartedFiles(TemporaryFiles& temporary, int depth, std::size_t buffered)
        : temporary_(temporary),
          depth_(depth),
          buffered_(buffered),
          files_(Parts),
          buffers_(Parts) {}

    void Put(const Record& record) {
        const std::size_t part = PartOf(record.key, depth_);
        std::vector<Record>& buffer = buffers_[part];
        if (buffer.capacity() == 0) {
            buffer.reserve(buffered_);
        }
        buffer.push_back(record);
        if (buffer.size() == buffered_) {
            Flush(part);
        }
    }

    // Writes what is buffered; returns the files, the parts that had no record empty.
    std::vector<std::unique_ptr<RecordFile>>& Finish() {
        for (std::size_t part = 0; part < Parts; ++part) {
            Flush(part);
            buffers_[part] = {};
        }
        return files_;
    }

  private:
    void Flush(std::size_t part) {
        std::vector<Record>& buffer = buffers_[part];
        if (buffer.empty()) {
            return;
        }
        if (!files_[part]) {
            files_[part] = std::make_unique<RecordFile>(temporary_);
        }
        files_[part]->Write(buffer.data(), buffer.size());
        buffer.clear();
    }

    TemporaryFiles& temporary_;
    int depth_;
    std::size_t buffered_;
    std::vector<std::unique_ptr<RecordFile>> files_;
    std::vector<std::vector<Record>> buffers_;
};

// Counts sorted records into `result`: each run of equal keys is in file order, so each record
// after the first of a run repeats the one just before it. `previous` carries the last record
// of an earlier batch of the same sorted sequence.
void CountSorted(const std::vector<Record>& records, BlockPatterns& result,
                 std::optional<Record>& previous) {
    // Repeats in a periodic text mostly have one distance: its count is kept at hand.
    std::uint64_t lastDistance = 0;
    std::uint64_t* lastCount = nullptr;
    for (const Record& r : records) {
        if (previous && previous->key == r.key) {
            ++result.repeatedBlocks;
            const std::uint64_t distance = r.index - previous->index;
            if (lastCount == nullptr || distance != lastDistance) {
                lastDistance = distance;
                lastCount = &result.distances[distance];
            }
            ++*lastCount;
        } else {
            ++result.distinctBlocks;
        }
        previous = r;
    }
}

// An object, not a function, so that the sorts inline it.
constexpr auto KeyThenIndex = [](const Record& a, const Record& b) noexcept {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
};

// Sorts records by key, then index. Records come in file order, so a run of one value (most of
// a repetitive text's) is sorted already.
void SortRecords(std::vector<Record>::iterator begin, std::vector<Record>::iterator end) {
    if (!std::is_sorted(begin, end, KeyThenIndex)) {
        std::sort(begin, end, KeyThenIndex);
    }
}

// Room to sort records in, one thread's, kept from one part to the next.
struct SortSpace {
    std::size_t largest = 0;  // records of the largest part that is sorted in memory
    std::vector<Record> records;
    std::vector<Record> batch;
    std::vector<std::uint32_t> starts;
};

constexpr int BucketBits = 16;
constexpr std::size_t Buckets = std::size_t{1} << BucketBits;

// The bucket of a key whose first `depth` parts are used.
std::size_t BucketOf(std::uint64_t key, int depth) noexcept {
    return static_cast<std::size_t>(key >> (KeyBits - PartBits * depth - BucketBits)) &
           (Buckets - 1);
}

// Sorts each bucket of `records` (whose ends are `starts`) by key, then index, and counts
// them: a few records per bucket, the key's bits being even.
void SortBucketsAndCount(std::vector<Record>& records, const std::vector<std::uint32_t>& starts,
                         BlockPatterns& result) {
    for (std::size_t b = 0, begin = 0; b < Buckets; begin = starts[b++]) {
        SortRecords(records.begin() + static_cast<std::ptrdiff_t>(begin),
                    records.begin() + static_cast<std::ptrdiff_t>(starts[b]));
    }
    std::optional<Record> previous;
    CountSorted(records, result, previous);
}

void SortAndCount(std::vector<Record>& records, BlockPatterns& result) {
    SortRecords(records.begin(), records.end());
    std::optional<Record> previous;
    CountSorted(records, result, previous);
}

void Merge(BlockPatterns& into, const BlockPatterns& part) {
    into.distinctBlocks += part.distinctBlocks;
    into.repeatedBlocks += part.repeatedBlocks;
    for (const auto& [distance, count] : part.distances) {
        into.distances[distance] += count;
    }
}

// Memory for records loaded at once, shared by the threads that sort the parts.
class LoadAllowance {
  public:
    explicit LoadAllowance(const BlockPatternLimits& limits) : limits_(limits) {}
    const BlockPatternLimits& Limits() const { return limits_; }

    // Gives back `held` and takes `wanted`, waiting until that much is free. A thread that
    // waits holds nothing meanwhile, so that the others can always go on.
    void Exchange(std::size_t held, std::size_t wanted) {
        std::unique_lock lock(mutex_);
        taken_ -= held;
        freed_.notify_all();
        freed_.wait(lock, [&] { return taken_ + wanted <= limits_.loadedRecords; });
        taken_ += wanted;
    }

  private:
    BlockPatternLimits limits_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t taken_ = 0;
};

// Counts the records of one part file whose keys agree in their first `depth` parts: sorted
// in memory when it fits the allowance, else split by the next part of the key. A file of
// one key alone holds equal blocks in file order, counted as they come.
void CountPart(RecordFile& file, int depth, SortSpace& space, LoadAllowance& allowance,
               BlockPatterns& result) {
    if (file.OneKey()) {
        std::vector<Record> batch;
        std::optional<Record> previous;
        file.ReadAll(batch, BufferedRecords,
                     [&](const std::vector<Record>& b) { CountSorted(b, result, previous); });
        return;
    }
    if (file.Count() > allowance.Limits().loadedRecords / 2) {
        // Small buffers: several threads may split at once.
        PartedFiles parts(file.Files(), depth, BufferedRecords / 4);
        std::vector<Record> batch;
        file.ReadAll(batch, BufferedRecords, [&](const std::vector<Record>& b) {
            for (const Record& r : b) {
                parts.Put(r);
            }
        });
        std::vector<std::unique_ptr<RecordFile>>& split = parts.Finish();
        file.Clear();  // split, it would hold the records twice while its parts are counted
        for (std::unique_ptr<RecordFile>& part : split) {
            if (part) {
                CountPart(*part, depth + 1, space, allowance, result);
                part.reset();
            }
        }
        return;
    }
    // Loaded to be sorted: spread by bucket straight from the file (counted first, read
    // twice) where there are many and the key has the bits left, so that no second copy is
    // needed.
    const auto count = static_cast<std::size_t>(file.Count());
    if (count > space.records.capacity()) {
        // Room for the largest part at once: memory given back and taken again part by part
        // would stay with the allocator, beyond the allowance.
        const std::size_t held = space.records.capacity();
        const std::size_t wanted = std::max(count, space.largest);
        space.records = {};
        allowance.Exchange(held, wanted);
        space.records.reserve(wanted);
    }
    if (count < allowance.Limits().spreadRecords || KeyBits - PartBits * depth < BucketBits) {
        file.ReadAll(space.records, count, [](const std::vector<Record>&) {});
        SortAndCount(space.records, result);
        return;
    }
    space.starts.assign(Buckets + 1, 0);
    file.ReadAll(space.batch, BufferedRecords, [&](const std::vector<Record>& b) {
        for (const Record& r : b) {
            ++space.starts[BucketOf(r.key, depth) + 1];
        }
    });
    for (std::size_t b = 1; b <= Buckets; ++b) {
        space.starts[b] += space.starts[b - 1];
    }
    space.records.resize(count);
    file.ReadAll(space.batch, BufferedRecords, [&](const std::vector<Record>& b) {
        for (const Record& r : b) {
            space.records[space.starts[BucketOf(r.key, depth)]++] = r;  // moves on to the next
        }
    });
    SortBucketsAndCount(space.records, space.starts, result);
}

}  // namespace

// The temporary files, split by the first part of the key. The records come in batches in
// file order; worker threads sort each batch by part and write its pieces at their place in
// the part files, so that each file holds its records in file order as one writer would.
class BlockPatternFinder::Spill {
  public:
    Spill(const BlockPatternLimits& limits, std::shared_ptr<TemporaryFiles> temporary)
        : limits_(limits), temporary_(std::move(temporary)), files_(Parts) {
        free_.reserve(MaxBatches);  // a worker giving a buffer back never allocates
        const unsigned count = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < std::min(count, Writers); ++i) {
            try {
                workers_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;  // the system starts no more: those started go on, else this thread
            }
        }
    }
    Spill(const Spill&) = delete;
    Spill& operator=(const Spill&) = delete;
    ~Spill() { Stop(); }

    // The records of `count` whole blocks at `data`, the first with the index `index`.
    void PutBlocks(const std::uint8_t* data, std::size_t count, std::uint64_t index) {
        const std::size_t size = std::max<std::size_t>(limits_.batchRecords, 1);
        while (count > 0) {
            if (batch_.capacity() == 0) {
                batch_ = TakeBuffer();
            }
            const std::size_t at = batch_.size();
            const std::size_t take = std::min(count, size - at);  // a full batch is never kept
            batch_.resize(at + take);
            Record* records = batch_.data() + at;
            for (std::size_t i = 0; i < take; ++i, data += BlockSize) {
                records[i] = Record{Mix(LoadLittleEndian64(data)), index++};
            }
            count -= take;
            if (batch_.size() >= size) {
                Submit();
            }
        }
    }

    void Put(const Record& record) {
        if (batch_.capacity() == 0) {
            batch_ = TakeBuffer();
        }
        batch_.push_back(record);
        if (batch_.size() >= limits_.batchRecords) {
            Submit();
        }
    }

    // Counts every part, on as many threads as there are processors, within the allowance;
    // each part's file goes once it is counted.
    void Count(BlockPatterns& result) {
        counted_ = true;
        Finish();
        std::vector<std::unique_ptr<RecordFile>>& files = files_;
        LoadAllowance allowance(limits_);
        std::atomic<std::size_t> next = 0;
        std::mutex mutex;
        std::exception_ptr failure;
        std::size_t largest = 0;
        for (const std::unique_ptr<RecordFile>& file : files) {
            if (file && file->Count() <= limits_.loadedRecords / 2) {
                largest = std::max(largest, static_cast<std::size_t>(file->Count()));
            }
        }
        const auto work = [&] {
            BlockPatterns own;
            SortSpace space;
            space.largest = largest;
            try {
                for (std::size_t part; (part = next++) < files.size();) {
                    if (files[part]) {
                        CountPart(*files[part], 1, space, allowance, own);
                        files[part].reset();  // its space is given back at once
                    }
                }
            } catch (...) {
                next = files.size();
                std::lock_guard lock(mutex);
                failure = failure ? failure : std::current_exception();
            }
            const std::size_t held = space.records.capacity();
            space = {};
            allowance.Exchange(held, 0);
            std::lock_guard lock(mutex);
            Merge(result, own);
        };
        std::vector<std::thread> threads;
        const unsigned count = limits_.threads != 0
                                   ? limits_.threads
                                   : std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // the system starts no more: those started go on
            }
        }
        if (threads.empty()) {
            work();
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    bool Counted() const { return counted_; }

  private:
    // Batches at most in memory at once, filled or being written (32 MiB), beside each
    // worker's room to sort one in (4 MiB). Two workers write: with
    // more, the writes only wait for each other in the kernel's page cache (a 1 GiB file took
    // longer with 4 and with 15 than with 2).
    static constexpr unsigned MaxBatches = 8;
    static constexpr unsigned Writers = 2;

    struct Batch {
        std::vector<Record> records;
        std::uint64_t sequence;
    };

    std::vector<Record> TakeBuffer() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !free_.empty() || buffers_ < MaxBatches; });
        if (!free_.empty()) {
            std::vector<Record> buffer = std::move(free_.back());
            free_.pop_back();
            return buffer;
        }
        ++buffers_;
        lock.unlock();
        std::vector<Record> buffer;
        buffer.reserve(limits_.batchRecords);
        return buffer;
    }

    void GiveBack(std::vector<Record> buffer) {
        buffer.clear();
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(buffer));
        changed_.notify_all();
    }

    // Hands the batch to the workers (or writes it on this thread, when there is none), and
    // raises what an earlier batch failed with.
    void Submit() {
        Batch batch{std::move(batch_), submitted_++};
        batch_ = {};
        if (workers_.empty()) {
            std::vector<Record> sorted;
            Write(batch, sorted);
            GiveBack(std::move(batch.records));
        } else {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(batch));
            changed_.notify_all();
        }
        RaiseFailure();
    }

    void RaiseFailure() {
        std::lock_guard lock(mutex_);
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

    void Work() {
        std::vector<Record> sorted;
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) {
                    return;
                }
                batch = std::move(queue_.front());
                queue_.pop_front();
            }
            try {
                Write(batch, sorted);
            } catch (...) {
                std::lock_guard lock(mutex_);
                failure_ = failure_ ? failure_ : std::current_exception();
            }
            GiveBack(std::move(batch.records));
        }
    }

    // Sorts the batch by part into `sorted` (stable: file order within each part), takes its
    // place in each part's file in the batches' order, then writes the pieces there.
    void Write(Batch& batch, std::vector<Record>& sorted) {
        std::exception_ptr failed;
        std::array<std::size_t, Parts + 1> starts{};
        std::array<bool, Parts> oneKey;
        try {
            SortByPart(batch.records, sorted, starts, oneKey);
        } catch (...) {
            failed = std::current_exception();
        }
        std::array<std::uint64_t, Parts> at{};
        {
            // Every batch takes its turn, even one that failed, so that the next ones go on.
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return reserved_ == batch.sequence; });
            ++reserved_;
            changed_.notify_all();
            if (failed) {
                std::rethrow_exception(failed);
            }
            if (failure_) {
                return;  // an earlier batch failed: what is left is not written
            }
            for (std::size_t part = 0; part < Parts; ++part) {
                const std::size_t count = starts[part + 1] - starts[part];
                if (count == 0) {
                    continue;
                }
                if (!files_[part]) {
                    files_[part] = std::make_unique<RecordFile>(*temporary_);
                }
                at[part] = files_[part]->Reserve(&sorted[starts[part]], count, oneKey[part]);
            }
        }
        // Each batch begins at another part, so that two seldom write to one file at once.
        const std::size_t first = static_cast<std::size_t>(batch.sequence * 37) % Parts;
        for (std::size_t i = 0; i < Parts; ++i) {
            const std::size_t part = (first + i) % Parts;
            const std::size_t count = starts[part + 1] - starts[part];
            if (count > 0) {
                files_[part]->WriteAt(&sorted[starts[part]], count, at[part]);
            }
        }
    }

    // Sorts `records` by part into `sorted`, stable, and says where each part starts and
    // whether all its records have one key.
    static void SortByPart(const std::vector<Record>& records, std::vector<Record>& sorted,
                           std::array<std::size_t, Parts + 1>& starts,
                           std::array<bool, Parts>& oneKey) {
        oneKey.fill(true);
        std::array<std::uint64_t, Parts> firstKey{};
        for (const Record& r : records) {
            const std::size_t part = PartOf(r.key, 0);
            if (starts[part + 1]++ == 0) {
                firstKey[part] = r.key;
            } else if (r.key != firstKey[part]) {
                oneKey[part] = false;
            }
        }
        for (std::size_t part = 1; part <= Parts; ++part) {
            starts[part] += starts[part - 1];
        }
        sorted.resize(records.size());
        std::array<std::size_t, Parts> next;
        std::copy(starts.begin(), starts.end() - 1, next.begin());
        for (const Record& r : records) {
            sorted[next[PartOf(r.key, 0)]++] = r;
        }
    }

    // Writes the last batch and waits for every batch to be written.
    void Finish() {
        if (!batch_.empty()) {
            Submit();
        }
        Stop();
        free_ = {};  // the memory goes to the sorting
        RaiseFailure();
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        for (std::thread& worker : workers_) {
            worker.join();
        }
        workers_.clear();
    }

    BlockPatternLimits limits_;
    std::shared_ptr<TemporaryFiles> temporary_;
    std::vector<std::unique_ptr<RecordFile>> files_;  // by part; none for a part with no record
    std::vector<Record> batch_;                       // being filled
    std::uint64_t submitted_ = 0;
    bool counted_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    std::vector<std::vector<Record>> free_;
    unsigned buffers_ = 0;        // made so far, at most MaxBatches
    std::uint64_t reserved_ = 0;  // batches whose places are taken
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> workers_;
};

BlockPatternFinder::BlockPatternFinder(const BlockPatternLimits& limits,
                                       std::shared_ptr<TemporaryFiles> files)
    : limits_(limits), files_(std::move(files)) {}
BlockPatternFinder::BlockPatternFinder(BlockPatternFinder&&) noexcept = default;
BlockPatternFinder& BlockPatternFinder::operator=(BlockPatternFinder&&) noexcept = default;
BlockPatternFinder::~BlockPatternFinder() = default;

void BlockPatternFinder::Keep(std::uint64_t word) {
    const Record record{Mix(word), blocks_++};
    if (spill_) {
        spill_->Put(record);
        return;
    }
    records_.push_back(record);
    if (files_ && records_.size() >= limits_.inMemoryRecords) {
        spill_ = std::make_unique<Spill>(limits_, files_);
        for (const Record& r : records_) {
            spill_->Put(r);
        }
        records_ = {};
    }
}

void BlockPatternFinder::Add(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (partialSize_ == 0 && size >= BlockSize && spill_) {
            const std::size_t count = size / BlockSize;
            spill_->PutBlocks(data, count, blocks_);
            blocks_ += count;
            data += count * BlockSize;
            size -= count * BlockSize;
            continue;
        }
        if (partialSize_ == 0 && size >= BlockSize) {
            Block block;
            std::memcpy(block.data(), data, BlockSize);
            Keep(BlockWord(block));
            data += BlockSize;
            size -= BlockSize;
            continue;
        }
        const std::size_t take = std::min(size, BlockSize - partialSize_);
        std::memcpy(partial_.data() + partialSize_, data, take);
        partialSize_ += take;
        data += take;
        size -= take;
        if (partialSize_ == BlockSize) {
            Keep(BlockWord(partial_));
            partialSize_ = 0;
        }
    }
}

BlockPatterns BlockPatternFinder::Result() const {
    if (spill_ && spill_->Counted()) {
        throw std::logic_error("the block patterns of spilled records are counted once");
    }
    BlockPatterns result;
    result.blocks = blocks_;
    result.trailingBytes = partialSize_;
    if (spill_) {
        spill_->Count(result);

    } else {
        SortAndCount(records_, result);
    }
    return result;
}

BlockPatterns FindBlockPatterns(const std::uint8_t* data, std::size_t size) {
    BlockPatternFinder finder;
    finder.Add(data, size);
    return finder.Result();
}

}  // namespace jiami
