// SPDX-License-Identifier: MIT
// Runs the lab's background work (the avalanche over many blocks, the patterns of a large file,
// a key search) off the window's thread. A job runs on a thread of its own, reports progress and
// watches for cancellation through its Control, and returns what the window's thread does with
// its result. The latest request wins: starting a job cancels the one before, whose result is
// dropped. Cancel stops the latest job early; its partial result still arrives. Every thread is
// joined when the runner goes.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace jiami {

// The threads a job may use: every core but one, which the window's thread keeps for itself.
unsigned BackgroundThreads();

class BackgroundRunner : public QObject {
    Q_OBJECT

  public:
    // What a job sees of its own run. Progress may be called from any of the job's threads.
    class Control {
      public:
        bool Cancelled() const noexcept { return cancel_.load(std::memory_order_relaxed); }
        // For routines that watch a flag of their own (AvalancheOptions::cancel, say).
        const std::atomic<bool>* CancelFlag() const noexcept { return &cancel_; }
        // Reaches the window at most every 50 ms, and always when `done` reaches `total`.
        void Progress(std::uint64_t done, std::uint64_t total);

      private:
        friend class BackgroundRunner;
        BackgroundRunner* runner_ = nullptr;
        int generation_ = 0;
        std::atomic<bool> cancel_{false};
        std::atomic<bool> ended_{false};
        std::mutex progressMutex_;
        std::chrono::steady_clock::time_point lastProgress_{};
    };

    // Runs on the window's thread with the job's result, unless a later job was started.
    using Delivery = std::function<void()>;
    using Job = std::function<Delivery(Control& control)>;

    explicit BackgroundRunner(QObject* parent = nullptr);
    ~BackgroundRunner() override;  // cancels every job and waits for its thread

    // Starts `job`, cancelling the one running, whose delivery and signals are dropped.
    void Start(Job job);
    // Asks the latest job to stop early; it still delivers what it has.
    void Cancel();
    // Cancels the latest job and drops its delivery: what it was for is out of date.
    void Drop();
    // Whether the latest job has yet to deliver.
    bool Running() const noexcept { return running_; }

  signals:
    void Progress(quint64 done, quint64 total);
    // The latest job raised an error instead of delivering; its message.
    void Failed(const QString& message);
    // The latest job ended: delivered, or failed.
    void Finished();

  private:
    struct Run {
        std::shared_ptr<Control> control;
        std::thread thread;
    };
    void End(int generation, const Delivery& delivery, const QString& error);
    void JoinEnded();

    std::vector<Run> runs_;  // the latest last; earlier ones cancelled, not yet joined
    int generation_ = 0;     // counts the jobs started; the latest's is current
    bool running_ = false;
};

}  // namespace jiami
