// SPDX-License-Identifier: MIT
#include "lab/aggregate_runner.h"

#include <QMetaObject>
#include <chrono>
#include <exception>

namespace jiami {

// Runs MeasureAvalanche on a worker thread and brings progress and outcome back to this object's
// thread as queued calls. The worker fills a result and an error of its own; the queued call
// copies them to result_ and error_, clears running_ and joins before it emits Finished. Cancel
// only raises the flag that the options point to.
AggregateRunner::AggregateRunner(QObject* parent) : QObject(parent) {}

AggregateRunner::~AggregateRunner() {
    // The flag goes up before the wait, so the measurement can stop early. The worker uses `this`
    // and cancel_, so it must have ended before the members go.
    Cancel();
    Join();
}

void AggregateRunner::Join() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool AggregateRunner::Start(std::shared_ptr<const KeyTables> key, AvalancheOptions options) {
    if (running_) {
        return false;
    }
    // Assigning to a std::thread that is still joinable would end the program.
    Join();
    cancel_ = false;
    running_ = true;
    options.cancel = &cancel_;
    // The GUI thread keeps a core of its own.
    if (options.threads == 0) {
        const unsigned cores = std::thread::hardware_concurrency();
        options.threads = cores > 1 ? cores - 1 : 1;
    }
    // Progress reaches the window at most every 50 ms; a queued call to a runner that is gone
    // is dropped by Qt.
    auto last = std::make_shared<std::chrono::steady_clock::time_point>();
    options.progress = [this, last](std::uint64_t done, std::uint64_t total) {
        const auto now = std::chrono::steady_clock::now();
        // The last report, done == total, passes however soon it comes.
        if (now - *last < std::chrono::milliseconds(50) && done < total) {
            return;
        }
        *last = now;
        QMetaObject::invokeMethod(
            this, [this, done, total] { emit Progress(done, total); }, Qt::QueuedConnection);
    };
    worker_ = std::thread([this, key = std::move(key), options] {
        auto result = std::make_shared<AvalancheStatistics>();
        auto error = std::make_shared<std::string>();
        try {
            *result = MeasureAvalanche(*key, options);
        } catch (const std::exception& e) {
            *error = e.what();
        }
        QMetaObject::invokeMethod(
            this,
            [this, result, error] {
                result_ = *result;
                error_ = *error;
                running_ = false;
                Join();
                emit Finished();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void AggregateRunner::Cancel() {
    cancel_ = true;
}

}  // namespace jiami
