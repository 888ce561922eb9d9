// SPDX-License-Identifier: MIT
// jiami-cli demo: the desktop session (start-up, one Encrypt, one Decrypt) without a window.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "commands/drive_lock.h"
#include "commands/gbk.h"
#include "support/lock_holder.h"

namespace jiami::test {
namespace {

// The padded plaintext: the eight x of start-up, the seven sample lines, eight spaces.
const std::string PaddedText =
    "xxxxxxxx\r\n"
    "这是一个示范表演\r\n"
    "春晓            Quorin\r\n"
    "春眠不觉晓；\r\n"
    "处处闻啼鸟。\r\n"
    "夜来风雨声；\r\n"
    "花落知多少。\r\n"
    "   2003.3.1.        ";

const std::string ExpectedOutput =
    "xxxxxxxx\n"
    "这是一个示范表演\n"
    "春晓            Quorin\n"
    "春眠不觉晓；\n"
    "处处闻啼鸟。\n"
    "夜来风雨声；\n"
    "花落知多少。\n"
    "   2003.3.1.        \n"
    "i=128\n"
    "加密过程\n"
    "结束\n"
    "解密过程\n"
    "结束\n";

using DemoTest = CliTest;

void ExpectDemoFiles(const std::filesystem::path& drive) {
    const std::string xf = ReadFile(drive / "xf.txt");
    EXPECT_EQ(xf.size(), 128u);
    EXPECT_EQ(GbkToUtf8(xf), PaddedText);
    EXPECT_EQ(ReadFile(drive / "yf.txt").size(), 128u);
    EXPECT_NE(ReadFile(drive / "yf.txt"), xf);
    EXPECT_EQ(ReadFile(drive / "zf.txt"), xf);
}

// DIR, or else the drive folder of the settings, or else the working directory.
TEST_F(DemoTest, InAnEmptyFolderPrintsTheSessionAndLeavesTheThreeFiles) {
    std::filesystem::create_directories(Path("given"));
    std::filesystem::create_directories(Path("configured"));
    std::filesystem::create_directories(Path("cwd"));
    std::filesystem::create_directories(Path("config/jiami"));
    WriteFile(Path("drive.conf"), "[files]\ndrive=" + P("configured") + "\n");
    struct Row {
        const char* name;
        CliCall call;
        std::filesystem::path drive;
    };
    const std::vector<Row> rows = {
        {"DIR given", {{"demo", P("given")}}, Path("given")},
        {"drive folder of --settings",
         {{"demo", "--settings", P("drive.conf")}},
         Path("configured")},
        {"working directory", {{"demo"}, {}, {}, {}, Path("cwd")}, Path("cwd")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = Run(row.call);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, ExpectedOutput);
        ExpectDemoFiles(row.drive);
    }
}

TEST_F(DemoTest, FailuresExitWithStatus1AndAMessage) {
    WriteFile(Path("file"), "not a folder");
    struct Row {
        CliCall call;
        std::string err;
    };
    std::vector<Row> rows = {
        // The folder named as the folder, not as the first file in it.
        {{{"demo", P("file")}}, "jiami-cli: " + P("file") + ": Invalid filename\n"},
        {{{"demo", P("missing")}}, "jiami-cli: " + P("missing") + ": File not found\n"},
        // An empty DIR (an unset variable in a script) is no folder, not the working one.
        {{{"demo", ""}, {}, {}, {}, Path("cwd")}, "jiami-cli: '': File not found\n"},
    };
    // Standard output on a full disk: a copy of the full device, where device nodes may be made.
    const TempFolder devices;
    if (MakeDeviceCopy(devices / "full", FullDevice)) {
        rows.push_back({{{"demo", "."}, {}, {}, devices / "full"}, "jiami-cli: -: Disk full\n"});
    }
    std::filesystem::create_directories(Path("cwd"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call.args.back());
        const CliRun run = Run(row.call);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, row.err);
    }
    EXPECT_TRUE(std::filesystem::is_empty(Path("cwd")));
}

// Twelve demos at once in one folder, five times over: each holds the folder for its whole
// session, so every one succeeds (its own zf.txt equals its own xf.txt) and the three files
// left belong together.
TEST_F(DemoTest, ConcurrentDemosInOneFolderTakeTurns) {
    std::filesystem::create_directories(Path("shared"));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<RunningChild> demos;
        for (int i = 0; i < 12; ++i) {
            demos.push_back(StartChild({JIAMI_CLI, "demo", P("shared")}, dir_));
        }
        for (RunningChild& demo : demos) {
            EXPECT_EQ(WaitChild(demo), 0);
        }
        const std::string xf = ReadFile(Path("shared/xf.txt"));
        EXPECT_EQ(GbkToUtf8(xf), PaddedText);
        const CliRun decrypted = Run({"decrypt", P("shared/yf.txt"), "-"});
        EXPECT_EQ(decrypted.status, 0) << decrypted.err;
        EXPECT_EQ(decrypted.out, xf);  // yf.txt is the ciphertext of this xf.txt
        EXPECT_EQ(ReadFile(Path("shared/zf.txt")), xf);
        EXPECT_EQ(test::Names(Path("shared")),
                  (std::vector<std::string>{"xf.txt", "yf.txt", "zf.txt"}));
    }
}

// A lock on the folder itself (anyone who can read it may take one) holds nothing up; another
// demo's lock, which only the user's own programs can take, is waited for, and demo says so.
TEST_F(DemoTest, WaitsSayingSoOnlyForTheUsersOwnPrograms) {
    ::setenv("XDG_RUNTIME_DIR", TestRuntimeFolder().c_str(), 1);  // as the child has it
    // Others may pass through the test's folder to the drive folder, as in a shared one.
    std::filesystem::permissions(dir_, std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    const std::filesystem::path drive = Path("drive");
    std::filesystem::create_directories(drive);
    const std::filesystem::path lockFile = DriveLockFile(drive).value();
    const struct {
        const char* name;
        std::filesystem::path locked;
        LockHolder::Kind kind;
        LockHolder::User user;
        bool waits;
    } rows[] = {
        {"another user, the folder", drive, LockHolder::Kind::Shared, LockHolder::User::Nobody,
         false},
        {"this user, the folder", drive, LockHolder::Kind::Exclusive, LockHolder::User::This,
         false},
        {"this user, the lock", lockFile, LockHolder::Kind::Exclusive, LockHolder::User::This,
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.user == LockHolder::User::Nobody && !MayRunAsNobody()) {
            continue;  // running a program as another user needs root
        }
        LockHolder other(row.locked, row.kind, row.user, dir_);
        std::atomic<bool> releasing = false;
        std::thread release;
        if (row.waits) {
            release = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                releasing = true;
                other.Release();
            });
        }
        const CliRun demo = Run({"demo", drive.string()});
        const bool waited = releasing;
        if (release.joinable()) {
            release.join();
        }
        EXPECT_EQ(demo.status, 0) << demo.err;
        EXPECT_EQ(demo.out, ExpectedOutput);
        if (row.waits) {
            EXPECT_TRUE(waited) << "the demo did not wait for the lock";
            EXPECT_EQ(demo.err, "jiami-cli: " + drive.string() +
                                    ": waiting for another program to end its command in this "
                                    "drive folder (it holds the lock " +
                                    lockFile.string() + "; Ctrl+C gives up)\n");
        } else {
            EXPECT_EQ(demo.err, "");
            EXPECT_FALSE(other.Released());
        }
        ExpectDemoFiles(drive);
    }
}

}  // namespace
}  // namespace jiami::test
