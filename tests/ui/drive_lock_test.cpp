// SPDX-License-Identifier: MIT
// The window's commands wait while another program holds the drive folder, start-up included:
// commands of two programs sharing the folder run one after the other.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ui_test_support.h"

namespace jiami::test {
namespace {

// Another program in the middle of a command: it holds the folder's lock, from an open file of
// its own, and lets it go after a while from a thread of its own.
class OtherProgram {
  public:
    explicit OtherProgram(const std::filesystem::path& drive)
        : fd_(::open(drive.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) {
            qFatal("cannot lock the drive folder");
        }
        thread_ = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            done_ = true;
            ::close(fd_);
        });
    }
    ~OtherProgram() { thread_.join(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool Done() const { return done_; }

  private:
    int fd_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace
}  // namespace jiami::test

using namespace jiami::test;

class DriveLockTest : public QObject {
    Q_OBJECT

  private slots:
    void startupWaitsForTheOtherProgram();
    void encryptAndDecryptWaitForTheOtherProgram();
};

void DriveLockTest::startupWaitsForTheOtherProgram() {
    Workspace workspace;
    std::optional<Window> window;
    {
        OtherProgram other(workspace.Drive());
        window.emplace();
        QVERIFY(other.Done());
    }
    QCOMPARE(window->errors.messages, QStringList());
    QCOMPARE(workspace.Read("xf.txt"), std::string("xxxxxxxx"));
}

void DriveLockTest::encryptAndDecryptWaitForTheOtherProgram() {
    Workspace workspace;
    Window window;
    {
        OtherProgram other(workspace.Drive());
        window.Click("jiami");
        QVERIFY(other.Done());
    }
    QCOMPARE(workspace.Read("xf.txt").size(), std::size_t{128});
    {
        OtherProgram other(workspace.Drive());
        window.Click("jiemi");
        QVERIFY(other.Done());
    }
    QCOMPARE(window.errors.messages, QStringList());
    QCOMPARE(workspace.Read("zf.txt"), workspace.Read("xf.txt"));
}

QTEST_MAIN(DriveLockTest)
#include "drive_lock_test.moc"
