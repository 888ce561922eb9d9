// SPDX-License-Identifier: MIT
#include "lab/background_runner.h"

#include <QMetaObject>
#include <exception>
#include <new>

namespace jiami {

unsigned BackgroundThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? cores - 1 : 1;
}

// Runs each job on a thread of its own and brings progress, results and errors back to the
// runner's thread as queued Qt calls. Start flags earlier jobs to stop but does not wait for them,
// and gives the new one a higher generation number. Calls that arrive with an older number are
// dropped, so only the latest job is heard.
void BackgroundRunner::Control::Progress(std::uint64_t done, std::uint64_t total) {
    {
        const std::lock_guard lock(progressMutex_);
        const auto now = std::chrono::steady_clock::now();
        // Reports less than 50 ms after the last one sent are dropped to spare the event loop, but
        // the final one (done equal to total) passes. The lock is needed because several threads
        // of a job may report at once.
        if (now - lastProgress_ < std::chrono::milliseconds(50) && done < total) {
            return;
        }
        lastProgress_ = now;
    }
    // A queued call to a runner that is gone is dropped by Qt; the runner outlives its threads.
    BackgroundRunner* runner = runner_;
    const int generation = generation_;
    QMetaObject::invokeMethod(
        runner,
        [runner, generation, done, total] {
            // Checked on arrival, since Start or Drop may have run while the call was queued.
            if (generation == runner->generation_ && runner->running_) {
                emit runner->Progress(done, total);
            }
        },
        Qt::QueuedConnection);
}

BackgroundRunner::BackgroundRunner(QObject* parent) : QObject(parent) {}

// Flags every job before joining any, so they wind down together. A std::thread destroyed while
// still joinable would end the program.
BackgroundRunner::~BackgroundRunner() {
    for (Run& run : runs_) {
        run.control->cancel_ = true;
    }
    for (Run& run : runs_) {
        run.thread.join();
    }
}

void BackgroundRunner::Start(Job job) {
    for (Run& run : runs_) {
        run.control->cancel_ = true;
    }
    JoinEnded();
    auto control = std::make_shared<Control>();
    control->runner_ = this;
    // Set before the thread exists, so the worker can read it without a lock.
    control->generation_ = ++generation_;
    running_ = true;
    std::thread thread([this, control, job = std::move(job)] {
        Delivery delivery;
        QString error;
        try {
            delivery = job(*control);
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("Out of memory");
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        const int generation = control->generation_;
        QMetaObject::invokeMethod(
            this,
            [this, generation, delivery = std::move(delivery), error] {
                End(generation, delivery, error);
            },
            Qt::QueuedConnection);
        // Set last, so a join waits only briefly. If End runs before this, the thread is joined by
        // a later Start, End or the destructor.
        control->ended_ = true;
    });
    runs_.push_back({std::move(control), std::move(thread)});
}

void BackgroundRunner::Cancel() {
    if (!runs_.empty()) {
        // Only the newest job needs the flag; Start has already flagged the others.
        runs_.back().control->cancel_ = true;
    }
}

void BackgroundRunner::Drop() {
    Cancel();
    // The raised number makes End return early: no delivery, no Failed and no Finished.
    ++generation_;
    running_ = false;
}

void BackgroundRunner::End(int generation, const Delivery& delivery, const QString& error) {
    JoinEnded();
    if (generation != generation_) {
        return;  // a later job took its place
    }
    running_ = false;
    if (!error.isEmpty()) {
        emit Failed(error);
    } else if (delivery) {
        delivery();
    }
    emit Finished();
}

// Joins the threads whose jobs have returned: each has at most its last few instructions left.
void BackgroundRunner::JoinEnded() {
    std::erase_if(runs_, [](Run& run) {
        if (!run.control->ended_) {
            return false;
        }
        run.thread.join();
        return true;
    });
}

}  // namespace jiami
