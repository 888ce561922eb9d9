// SPDX-License-Identifier: MIT
// The window's commands take turns with other programs of the user's in the drive folder: while
// one holds the folder's lock, the window says so, naming the folder, and stays usable (取消
// gives the command up, 退出 ends the window); once the lock is free the command runs. A lock on
// the folder itself, which anyone who can read it may take, holds nothing up.
#include <QMessageBox>

#include "commands/drive_lock.h"
#include "support/lock_holder.h"
#include "ui_test_support.h"

namespace jiami::test {
namespace {

QMessageBox* WaitBox(const Window& window) {
    return window.form->findChild<QMessageBox*>(QStringLiteral("driveLockWait"));
}

bool Waiting(const Window& window) {
    QMessageBox* box = WaitBox(window);
    return box != nullptr && box->isVisible();
}

// The lock file of the workspace's drive folder, held by another program of this user's.
std::unique_ptr<LockHolder> HoldDriveLock(const Workspace& workspace) {
    const std::optional<std::filesystem::path> lockFile = DriveLockFile(workspace.Drive());
    if (!lockFile) {
        qFatal("the drive folder has no lock file");
    }
    return std::make_unique<LockHolder>(*lockFile, LockHolder::Kind::Exclusive,
                                        LockHolder::User::This, workspace.Root());
}

// The three buttons that run commands, enabled or not; 退出 always is.
bool CommandsEnabled(const Window& window) {
    return window.Button("open")->isEnabled() && window.Button("jiami")->isEnabled() &&
           window.Button("jiemi")->isEnabled();
}

}  // namespace
}  // namespace jiami::test

using namespace jiami::test;

class DriveLockTest : public QObject {
    Q_OBJECT

  private slots:
    void aLockOnTheFolderItselfHoldsNothingUp_data();
    void aLockOnTheFolderItselfHoldsNothingUp();
    void waitsWithAMessageThenRuns_data();
    void waitsWithAMessageThenRuns();
    void cancelGivesTheCommandUp_data();
    void cancelGivesTheCommandUp();
    void exitWorksWhileACommandWaits();
    void startUpGivenUpStillLeavesDecryptWorking();
};

void DriveLockTest::aLockOnTheFolderItselfHoldsNothingUp_data() {
    QTest::addColumn<LockHolder::User>("user");
    QTest::addColumn<LockHolder::Kind>("kind");
    QTest::newRow("another user, shared") << LockHolder::User::Nobody << LockHolder::Kind::Shared;
    QTest::newRow("this user, exclusive") << LockHolder::User::This << LockHolder::Kind::Exclusive;
}

void DriveLockTest::aLockOnTheFolderItselfHoldsNothingUp() {
    QFETCH(LockHolder::User, user);
    QFETCH(LockHolder::Kind, kind);
    if (user == LockHolder::User::Nobody && !MayRunAsNobody()) {
        QSKIP("running a program as another user needs root");
    }
    Workspace workspace;
    // The other user reaches the drive folder, as in a folder shared for reading.
    std::filesystem::permissions(
        workspace.Root(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    LockHolder other(workspace.Drive(), kind, user, workspace.Root());
    Window window;
    QVERIFY(!Waiting(window));
    QCOMPARE(workspace.Read("xf.txt"), std::string("xxxxxxxx"));
    window.Click("jiami");
    window.Click("jiemi");
    QVERIFY(!Waiting(window));
    QVERIFY(!other.Released());
    QCOMPARE(window.errors.messages, QStringList());
    QCOMPARE(workspace.Read("xf.txt").size(), std::size_t{128});
    QCOMPARE(workspace.Read("zf.txt"), workspace.Read("xf.txt"));
}

void DriveLockTest::waitsWithAMessageThenRuns_data() {
    QTest::addColumn<QString>("button");  // empty: start-up
    QTest::newRow("start-up") << QString();
    QTest::newRow("加密") << QStringLiteral("jiami");
    QTest::newRow("解密") << QStringLiteral("jiemi");
}

void DriveLockTest::waitsWithAMessageThenRuns() {
    QFETCH(QString, button);
    Workspace workspace;
    std::optional<Window> window;
    std::unique_ptr<LockHolder> other;
    if (button.isEmpty()) {
        other = HoldDriveLock(workspace);
        window.emplace();  // the window comes up at once
        QCOMPARE(window->Shown(), QStringLiteral("Memo1"));
        QVERIFY(!workspace.Exists("xf.txt"));
    } else {
        window.emplace();
        if (button == QLatin1String("jiemi")) {
            window->Click("jiami");
        }
        other = HoldDriveLock(workspace);
        window->Click(button.toLatin1().constData());
    }
    QVERIFY(Waiting(*window));
    const QString text = WaitBox(*window)->text();
    QVERIFY2(text.contains(QString::fromStdString(workspace.Drive().string())), qPrintable(text));
    QCOMPARE(WaitBox(*window)->button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    QVERIFY(!CommandsEnabled(*window));
    QVERIFY(window->Button("exit")->isEnabled());

    other->Release();
    QTRY_VERIFY(!Waiting(*window));
    QVERIFY(CommandsEnabled(*window));
    QCOMPARE(window->errors.messages, QStringList());
    if (button.isEmpty()) {
        QCOMPARE(workspace.Read("xf.txt"), std::string("xxxxxxxx"));
        QCOMPARE(window->Shown(), QStringLiteral("xxxxxxxx"));
    } else if (button == QLatin1String("jiami")) {
        QCOMPARE(workspace.Read("xf.txt").size(), std::size_t{128});
        QVERIFY(window->Shown().endsWith(QStringLiteral("结束")));
    } else {
        QCOMPARE(workspace.Read("zf.txt"), workspace.Read("xf.txt"));
    }
}

void DriveLockTest::cancelGivesTheCommandUp_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("加密") << QStringLiteral("jiami");
    QTest::newRow("解密") << QStringLiteral("jiemi");
}

void DriveLockTest::cancelGivesTheCommandUp() {
    QFETCH(QString, button);
    const QByteArray name = button.toLatin1();
    Workspace workspace;
    Window window;
    window.Click("jiami");
    window.Click("jiemi");
    const std::string xf = workspace.Read("xf.txt");
    const std::string yf = workspace.Read("yf.txt");
    const std::string zf = workspace.Read("zf.txt");
    const QString shown = window.Shown();
    {
        auto other = HoldDriveLock(workspace);
        window.Click(name.constData());
        QVERIFY(Waiting(window));
        QTest::mouseClick(WaitBox(window)->button(QMessageBox::Cancel), Qt::LeftButton);
        QVERIFY(!Waiting(window));
        QVERIFY(CommandsEnabled(window));
    }
    QTest::qWait(50);  // a command given up must not run once the lock comes free either
    QCOMPARE(workspace.Read("xf.txt"), xf);
    QCOMPARE(workspace.Read("yf.txt"), yf);
    QCOMPARE(workspace.Read("zf.txt"), zf);
    QCOMPARE(window.Shown(), shown);
    QCOMPARE(window.errors.messages, QStringList());

    window.Click(name.constData());  // the lock is free: at once
    QVERIFY(!Waiting(window));
    QVERIFY(window.Shown() != shown);
}

void DriveLockTest::exitWorksWhileACommandWaits() {
    Workspace workspace;
    Window window;
    {
        auto other = HoldDriveLock(workspace);
        window.Click("jiami");
        QVERIFY(Waiting(window));
        window.Click("exit");
        QVERIFY(!window.form->isVisible());
        QVERIFY(!Waiting(window));
    }
    QTest::qWait(50);
    QCOMPARE(workspace.Read("xf.txt"), std::string("xxxxxxxx"));
    QVERIFY(!workspace.Exists("yf.txt"));
}

// Start-up given up writes nothing, but the tables are built: an older "yf.txt" decrypts.
void DriveLockTest::startUpGivenUpStillLeavesDecryptWorking() {
    Workspace workspace;
    {
        Window first;
        first.Click("jiami");
    }
    const std::string xf = workspace.Read("xf.txt");
    std::optional<Window> window;
    {
        auto other = HoldDriveLock(workspace);
        window.emplace();
        QVERIFY(Waiting(*window));
        QTest::mouseClick(WaitBox(*window)->button(QMessageBox::Cancel), Qt::LeftButton);
        QVERIFY(!Waiting(*window));
    }
    QCOMPARE(window->Shown(), QStringLiteral("Memo1"));
    QCOMPARE(workspace.Read("xf.txt"), xf);
    window->Click("jiemi");
    QCOMPARE(window->errors.messages, QStringList());
    QCOMPARE(workspace.Read("zf.txt"), xf);
}

QTEST_MAIN(DriveLockTest)
#include "drive_lock_test.moc"
