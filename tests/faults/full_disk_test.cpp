// SPDX-License-Identifier: MIT
// A full disk in the middle of a large encrypt or decrypt: the command fails with "Disk full",
// the earlier output stays as it was, no temporary file is left, and a later run completes.
// Two kinds of full: a file size limit (RLIMIT_FSIZE, EFBIG), which works everywhere, and a
// small tmpfs (ENOSPC), where the sandbox allows mounts.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "commands/errors.h"
#include "commands/text_buffer.h"
#include "fault_support.h"

namespace jiami::faults {
namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

struct DiskCase {
    const char* name;
    const char* command;
    const char* threads;
};

const DiskCase DiskCases[] = {
    {"encrypt on one thread", "encrypt", "1"},
    {"encrypt on four threads", "encrypt", "4"},
    {"decrypt on four threads", "decrypt", "4"},
};

TEST(FullDisk, CliStopsAtTheFileSizeLimitAndKeepsTheEarlierOutput) {
    ScratchFolder scratch;
    const std::string input = RandomBytes(24 * MiB);
    WriteFile(scratch / "in.bin", input);
    const std::string earlier = RandomBytes(64 << 10, 7);
    const std::string out = (scratch / "out.bin").string();
    for (const DiskCase& c : DiskCases) {
        SCOPED_TRACE(c.name);
        WriteFile(out, earlier);
        const CliRun run =
            RunCli({{c.command, "--threads", c.threads, "in.bin", out}, scratch.Path(), {}, [] {
                        return LimitFileSize(4 * MiB);
                    }});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "jiami-cli: " + out + ": Disk full\n");
        EXPECT_EQ(ReadFile(out), earlier);
        EXPECT_EQ(Names(scratch.Path()), (std::vector<std::string>{"in.bin", "out.bin"}));

        // Without the limit the same run completes.
        ASSERT_EQ(
            RunCli({{c.command, "--threads", c.threads, "in.bin", out}, scratch.Path()}).status, 0);
        const std::string done = ReadFile(out);
        if (std::string_view(c.command) == "encrypt") {
            EXPECT_TRUE(done == EncryptedBlocks(input)) << "not the input's ciphertext";
        } else {
            EXPECT_TRUE(EncryptedBlocks(done) == input) << "not the input's plaintext";
        }
    }
}

TEST(FullDisk, CliFillsASmallDiskAndKeepsTheEarlierOutput) {
    ScratchFolder scratch;
    const std::filesystem::path disk = scratch / "disk";
    std::filesystem::create_directory(disk);
    WriteFile(scratch / "in.bin", RandomBytes(24 * MiB));
    const std::string earlier = RandomBytes(64 << 10, 7);
    for (const DiskCase& c : DiskCases) {
        SCOPED_TRACE(c.name);
        const std::string out = (disk / "out.bin").string();
        const ChildResult child = InChild(
            [&] { return MountSmallDisk(disk, 4 * MiB); },
            [&] {
                WriteFile(out, earlier);
                const CliRun run =
                    RunCli({{c.command, "--threads", c.threads, "in.bin", out}, scratch.Path()});
                std::string report = "status " + std::to_string(run.status) + "\n";
                report += run.err;
                report += ReadFile(out) == earlier ? "kept" : "changed";
                for (const std::string& name : Names(disk)) {
                    report += " " + name;
                }
                return report;
            });
        if (child.status == 77) {
            GTEST_SKIP() << "no mounts in this sandbox; the file size limit case stands in";
        }
        ASSERT_EQ(child.status, 0) << child.report;
        EXPECT_EQ(child.report, "status 1\njiami-cli: " + out + ": Disk full\nkept out.bin");
    }
}

// The window's Encrypt and Decrypt on a disk too small for what they write.
TEST(FullDisk, WindowCommandsOnASmallDiskKeepTheEarlierFiles) {
    ScratchFolder scratch;
    const std::filesystem::path drive = scratch / "drive";
    std::filesystem::create_directory(drive);
    const ChildResult child = InChild(
        [&] { return MountSmallDisk(drive, 5 * MiB); },
        [&] {
            auto outcome = [](auto&& command) -> std::string {
                try {
                    command();
                    return "ok";
                } catch (const Error& e) {
                    return e.what();
                }
            };
            std::string report;
            TextBuffer text;
            StartUp(text, drive);
            EncryptCommand(text, drive, BuiltInKey());
            DecryptCommand(text, drive, BuiltInKey());
            const std::string yf = ReadFile(drive / "yf.txt");
            const std::string zf = ReadFile(drive / "zf.txt");

            // Typed text of 3 MiB: saving it twice and padding it need more than the disk has.
            std::string typed;
            while (typed.size() < 3 * MiB) {
                typed += "\xb4\xba\xc3\xdf\xb2\xbb\xbe\xf5\xcf\xfe\r\n";  // 春眠不觉晓
            }
            text.SetText(typed);
            report +=
                "encrypt: " + outcome([&] { EncryptCommand(text, drive, BuiltInKey()); }) + "\n";
            report += ReadFile(drive / "yf.txt") == yf ? "yf kept\n" : "yf changed\n";

            // A disk almost full of something else: Decrypt cannot write zf.txt.
            WriteFile(drive / "filler", "");
            {
                TextBuffer small;
                EncryptCommand(small, drive, BuiltInKey());  // a small xf.txt and yf.txt again
            }
            const std::string zfBefore = ReadFile(drive / "zf.txt");
            std::string filler(std::size_t{5} * MiB, 'f');
            {
                std::FILE* f = std::fopen((drive / "filler").c_str(), "wb");
                std::fwrite(filler.data(), 1, filler.size(), f);  // stops where the disk is full
                std::fclose(f);
            }
            report +=
                "decrypt: " + outcome([&] { DecryptCommand(text, drive, BuiltInKey()); }) + "\n";
            report += ReadFile(drive / "zf.txt") == zfBefore ? "zf kept\n" : "zf changed\n";
            for (const std::string& name : Names(drive)) {
                report += name + " ";
            }
            return report;
        });
    if (child.status == 77) {
        GTEST_SKIP() << "no mounts in this sandbox; the commands layer's own tests cover the "
                        "file size limit";
    }
    ASSERT_EQ(child.status, 0) << child.report;
    EXPECT_EQ(child.report,
              "encrypt: Disk full\nyf kept\ndecrypt: Disk full\nzf kept\n"
              "filler xf.txt yf.txt zf.txt ");
}

}  // namespace
}  // namespace jiami::faults
