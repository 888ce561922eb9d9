// SPDX-License-Identifier: MIT
// The lab's state file against what may stand at its name: nothing, a state file, a FIFO (and a
// link to one), a link to a file of someone else's, a dangling link, a huge sparse file, a
// folder. Reading never waits and never reads more than a state file's size; writing replaces
// the name itself, never what a link points to. Then the window itself over a FIFO there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "lab/lab_state_file.h"
#include "lab_fixture.h"
#include "support/test_files.h"

using namespace jiami;

namespace {

namespace fs = std::filesystem;

const QByteArray Geometry = QByteArray::fromHex("01d9d0cb000300000000000a0d0a3b3d5c00ff");

// Reads the state file on a thread of its own: a read that waits (on a FIFO's writer) is freed
// after a few seconds by opening the FIFO's other end, and reported.
QVariantMap ReadWithoutWaiting(const fs::path& file, QString& warning, bool& waited) {
    auto read = std::async(std::launch::async, [&] { return ReadLabState(file, warning); });
    waited = read.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
    if (waited) {
        const int fd = ::open(file.c_str(), O_RDWR | O_NONBLOCK);
        read.wait();
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return read.get();
}

}  // namespace

class LabStateFileTest : public QObject {
    Q_OBJECT

  private slots:
    void stateFileIsReadAndReplacedSafely_data();
    void stateFileIsReadAndReplacedSafely();
    void windowOpensOverAFifoAndReplacesIt();
};

void LabStateFileTest::stateFileIsReadAndReplacedSafely_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");  // the values come back
    QTest::addColumn<bool>("warned");    // reading it says something is wrong
    QTest::addColumn<bool>("written");   // a state file stands at the name afterwards
    QTest::newRow("none yet") << "none" << false << false << true;
    QTest::newRow("a state file") << "file" << true << false << true;
    QTest::newRow("a FIFO") << "fifo" << false << true << true;
    QTest::newRow("a link to a FIFO") << "link to fifo" << false << true << true;
    QTest::newRow("a link to another file") << "link to file" << true << false << true;
    QTest::newRow("a dangling link") << "dangling link" << false << false << true;
    QTest::newRow("a sparse file of 1 GiB") << "huge" << false << true << true;
    QTest::newRow("a folder") << "folder" << false << true << false;
}

void LabStateFileTest::stateFileIsReadAndReplacedSafely() {
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    QFETCH(bool, warned);
    QFETCH(bool, written);
    test::TempFolder folder;
    const fs::path state = folder / "state" / "jiami-lab.conf";
    const fs::path other = folder / "other.conf";  // what a link points to
    fs::create_directories(state.parent_path());
    const bool link = kind.contains(QStringLiteral("link"));
    const fs::path real = link ? other : state;  // where the file itself stands
    if (kind == "file" || kind == "link to file" || kind == "huge") {
        // A state file as the lab writes it.
        QString ignored;
        QVERIFY(WriteLabState(
            real,
            {{QStringLiteral("window/geometry"), Geometry}, {QStringLiteral("window/view"), 3}},
            ignored));
    }
    if (kind == "huge") {
        QCOMPARE(::truncate(state.c_str(), off_t{1} << 30), 0);
    } else if (kind.contains(QStringLiteral("fifo"))) {
        QCOMPARE(::mkfifo(real.c_str(), 0600), 0);
    } else if (kind == "folder") {
        fs::create_directory(state);
    }
    if (link) {
        fs::create_symlink(other, state);
    }
    const std::string otherBefore =
        fs::is_regular_file(other) ? test::ReadFile(other) : std::string();

    QString warning;
    bool waited = false;
    const QVariantMap values = ReadWithoutWaiting(state, warning, waited);
    QVERIFY2(!waited, "the read waited on a FIFO");
    QCOMPARE(!values.isEmpty(), readable);
    if (readable) {
        QCOMPARE(values.value(QStringLiteral("window/geometry")).toByteArray(), Geometry);
        QCOMPARE(values.value(QStringLiteral("window/view")).toInt(), 3);
    }
    QVERIFY2(warning.isEmpty() != warned, qPrintable(warning));
    if (warned) {
        QVERIFY2(warning.contains(QString::fromStdString(state.string())), qPrintable(warning));
    }

    const bool saved = WriteLabState(state, {{QStringLiteral("window/view"), 5}}, warning);
    QCOMPARE(saved, written);
    QCOMPARE(warning.isEmpty(), written);
    if (written) {
        // The name itself holds the new state, a regular file of the user's only.
        const fs::file_status status = fs::symlink_status(state);
        QVERIFY(fs::is_regular_file(status));
        QCOMPARE(ReadWithoutWaiting(state, warning, waited).value(QStringLiteral("window/view")),
                 QVariant(5));
    }
    // What a link pointed to is as it was, and a dangling link's target was never made.
    if (kind == "dangling link") {
        QVERIFY(!fs::exists(fs::symlink_status(other)));
    } else if (kind == "link to fifo") {
        QVERIFY(fs::is_fifo(other));
    } else if (kind == "link to file") {
        QCOMPARE(test::ReadFile(other), otherBefore);
    }
}

// The window starts over a FIFO at the state file's name, as it would over none, and leaves a
// state file in its place when it closes. A window that waits on the FIFO is freed after a few
// seconds by opening its other end, and the test fails.
void LabStateFileTest::windowOpensOverAFifoAndReplacesIt() {
    test::Lab lab(CipherKey{});
    const fs::path fifo = lab.StateFile();
    fs::create_directories(fifo.parent_path());
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::atomic<bool> freed{false};
    std::thread watchdog([&] {
        for (int i = 0; !done && i < 250; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!done) {
            freed = true;
            const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::close(fd);
        }
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^jiami-lab: .*")));
    LabWindow& window = lab.Open();
    done = true;
    watchdog.join();
    QVERIFY2(!freed, "the window waited on the FIFO");
    QCOMPARE(window.size(), QSize(1240, 760));  // the defaults
    lab.CloseWindow();
    QVERIFY(fs::is_regular_file(fs::symlink_status(fifo)));
    QVERIFY(lab.errors.isEmpty());
}

QTEST_MAIN(LabStateFileTest)
#include "lab_state_file_test.moc"
