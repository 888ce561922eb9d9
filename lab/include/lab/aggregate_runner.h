// SPDX-License-Identifier: MIT
// Runs MeasureAvalanche on a thread of its own, so that the window stays responsive: progress
// and the result come back to the GUI thread as signals; Cancel stops the work early and the
// partial result still arrives, marked cancelled.
#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "analysis/avalanche.h"

namespace jiami {

class AggregateRunner : public QObject {
    Q_OBJECT

  public:
    explicit AggregateRunner(QObject* parent = nullptr);
    ~AggregateRunner() override;  // cancels and waits for the work

    // Starts a measurement unless one is running (then returns false). `options.progress` and
    // `options.cancel` are the runner's own.
    bool Start(std::shared_ptr<const KeyTables> key, AvalancheOptions options);
    void Cancel();
    bool Running() const noexcept { return running_; }

    // The last result, after Finished.
    const AvalancheStatistics& Result() const noexcept { return result_; }
    // Why the last measurement failed, or empty.
    const std::string& Error() const noexcept { return error_; }

  signals:
    void Progress(quint64 done, quint64 total);
    void Finished();

  private:
    void Join();

    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    AvalancheStatistics result_;
    std::string error_;
};

}  // namespace jiami
