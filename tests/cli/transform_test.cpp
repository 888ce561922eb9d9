// SPDX-License-Identifier: MIT
// jiami-cli encrypt and decrypt: round trips through files and pipes, the key from the
// settings, the refusal of inputs that are not whole blocks, and failures that must leave OUT
// as it was.
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cipher/cipher.h"
#include "cli_runner.h"
#include "commands/commands.h"
#include "commands/gbk.h"
#include "commands/text_buffer.h"

namespace jiami::test {
namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;  // the block stream's default chunk

// The ciphertext of whole blocks computed here: block by block through the network for small
// inputs, through the bulk path (checked against the network by the cipher's own tests) for
// large ones.
std::string Encrypted(const std::string& plain, const CipherKey& cipherKey = {}) {
    const auto key = BuildKeyTables(cipherKey);
    std::string cipher = plain;
    auto* bytes = reinterpret_cast<std::uint8_t*>(cipher.data());
    const std::size_t blocks = cipher.size() / BlockSize;
    if (cipher.size() <= 8192) {
        for (std::size_t i = 0; i < blocks; ++i) {
            EncryptBlock(*key, bytes + BlockSize * i, bytes + BlockSize * i, i);
        }
    } else {
        EncryptBlocks(*key, bytes, bytes, blocks, 0);
    }
    return cipher;
}

void ExpectSuccess(const CliRun& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // and no progress bar: standard error is not a terminal
}

class RoundTripTest : public CliTest, public ::testing::WithParamInterface<std::size_t> {};

// Every way in and out, and every thread count, gives the same bytes, and they decrypt back.
TEST_P(RoundTripTest, FilesAndPipesAndThreadCountsAgree) {
    const std::size_t length = GetParam();
    SCOPED_TRACE("length " + std::to_string(length) + ", seed " + std::to_string(RandomSeed));
    const std::string plain = RandomBytes(length);
    WriteFile(Path("plain"), plain);
    const std::string expected = Encrypted(plain);

    ExpectSuccess(Run({"encrypt", "--threads", "1", "plain", "one"}));
    ExpectSuccess(Run({"encrypt", "plain", "all"}));
    ExpectSuccess(Run(CliCall{{"encrypt", "-t", "3", "-", "fromPipe"}, plain}));
    const CliRun piped = Run(CliCall{{"encrypt", "--threads=5", "-", "-"}, plain});
    ExpectSuccess(piped);
    EXPECT_TRUE(ReadFile(Path("one")) == expected);
    EXPECT_TRUE(ReadFile(Path("all")) == expected);
    EXPECT_TRUE(ReadFile(Path("fromPipe")) == expected);
    EXPECT_TRUE(piped.out == expected);

    ExpectSuccess(Run({"decrypt", "--threads", "1", "one", "back"}));
    EXPECT_TRUE(ReadFile(Path("back")) == plain);
    const CliRun back = Run(CliCall{{"decrypt", "-", "-"}, expected});
    ExpectSuccess(back);
    EXPECT_TRUE(back.out == plain);
    ExpectSuccess(
        Run(CliCall{{"decrypt", "--threads", "7", "-", "backFromStdin"}, {}, Path("one")}));
    EXPECT_TRUE(ReadFile(Path("backFromStdin")) == plain);
}

INSTANTIATE_TEST_SUITE_P(Lengths, RoundTripTest,
                         ::testing::Values(0, 8, 8 * 1024, MiB - 8, MiB, MiB + 8, 3 * MiB + 8 * 37),
                         [](const auto& test) { return "Bytes" + std::to_string(test.param); });

using KeyTest = CliTest;

TEST_F(KeyTest, TheKeyComesFromTheSettingsFile) {
    const std::string plain = RandomBytes(8 * 7 * 9);
    WriteFile(Path("plain"), plain);
    const std::string settings = "[cipher]\nseed=4242\nroundSchedule=0918273\n";
    const CipherKey key{4242, {0, 9, 1, 8, 2, 7, 3}};
    std::filesystem::create_directories(Path("config/jiami"));

    struct Row {
        const char* name;
        std::vector<std::string> options;
        const char* defaultFile;  // written as $XDG_CONFIG_HOME/jiami/jiami.conf
        CipherKey key;
    };
    const std::vector<Row> rows = {
        {"built-in key without a settings file", {}, nullptr, CipherKey{}},
        {"--settings FILE", {"--settings", "given.conf"}, nullptr, key},
        {"-s FILE", {"-s", "given.conf"}, nullptr, key},
        {"--settings=FILE over the default file",
         {"--settings=given.conf"},
         "[cipher]\nseed=1\n",
         key},
        {"the default file", {}, settings.c_str(), key},
    };
    WriteFile(Path("given.conf"), settings);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(Path("config/jiami/jiami.conf"));
        if (row.defaultFile != nullptr) {
            WriteFile(Path("config/jiami/jiami.conf"), row.defaultFile);
        }
        std::vector<std::string> encrypt{"encrypt"};
        encrypt.insert(encrypt.end(), row.options.begin(), row.options.end());
        encrypt.insert(encrypt.end(), {"plain", "cipher"});
        ExpectSuccess(Run(encrypt));
        EXPECT_TRUE(ReadFile(Path("cipher")) == Encrypted(plain, row.key));

        std::vector<std::string> decrypt{"decrypt"};
        decrypt.insert(decrypt.end(), row.options.begin(), row.options.end());
        decrypt.insert(decrypt.end(), {"cipher", "back"});
        ExpectSuccess(Run(decrypt));
        EXPECT_TRUE(ReadFile(Path("back")) == plain);
    }
}

// Every settings file that is not exactly right stops the command with status 1 and a message
// naming the file (and the line), before anything is written, never echoing what was given,
// and never falling back to the built-in key. encrypt, decrypt and demo read it alike.
TEST_F(KeyTest, ASettingsFileThatIsNotRightIsAnErrorAndWritesNothing) {
    WriteFile(Path("plain"), std::string(16, 'p'));
    std::filesystem::create_directories(Path("config/jiami"));
    std::filesystem::create_directories(Path("folder.conf"));
    ASSERT_EQ(::mkfifo(Path("fifo.conf").c_str(), 0600), 0);
    const std::string fallback = Path("config/jiami/jiami.conf");
    struct Row {
        const char* name;
        std::vector<std::string> options;
        std::string text;  // the file's text: given.conf with --settings, else the default file
        std::string message;
    };
    const std::string given = P("given.conf");
    const std::vector<Row> rows = {
        {"--settings FILE missing", {"--settings", "none.conf"}, "", "none.conf: File not found"},
        {"--settings a folder", {"-s", "folder.conf"}, "", "folder.conf: not a regular file"},
        {"--settings a FIFO", {"-s", "fifo.conf"}, "", "fifo.conf: not a regular file"},
        {"a section in capitals", {"-s", given}, "[Cipher]\nseed=5\n", given + ": line 1: "},
        {"a key in capitals", {}, "[cipher]\nSeed=5\n", fallback + ": line 2: "},
        {"an escape sequence in a value",
         {"-s", given},
         "[cipher]\nseed=5\x1b]0;title\x07\n",
         given + ": line 2: cipher/seed: expected a whole number from 0 to 4294967295"},
        {"eight digits",
         {},
         "[cipher]\nroundSchedule=31415926\n",
         fallback + ": line 2: cipher/roundSchedule: expected exactly seven digits 0-9"},
        {"CR-only line ends", {}, "[cipher]\rseed=5\r", fallback + ": line 1: "},
        {"UTF-16", {"-s", given}, std::string("\xFF\xFE[\0", 4), given + ": line 1: UTF-16"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(Path("given.conf"));
        std::filesystem::remove(fallback);
        WriteFile(row.options.empty() ? std::filesystem::path(fallback) : Path("given.conf"),
                  row.text);
        for (const char* command : {"encrypt", "decrypt", "demo"}) {
            std::vector<std::string> args{command};
            args.insert(args.end(), row.options.begin(), row.options.end());
            if (std::string(command) != "demo") {
                args.insert(args.end(), {"plain", "out"});
            } else {
                args.push_back(P("demo"));
            }
            const CliRun run = Run(args);
            EXPECT_EQ(run.status, 1) << command;
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(run.err.starts_with("jiami-cli: " + row.message)) << run.err;
            EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("title"), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(Path("out"))) << command;
            EXPECT_FALSE(std::filesystem::exists(Path("demo"))) << command;
        }
    }
}

using RefusalTest = CliTest;

// 13 bytes is not whole blocks: refused with exit 1, naming --pad, OUT left as it was and no
// temporary file left behind, whether IN is a file (refused before anything is written) or a
// pipe (refused when its end shows it).
TEST_F(RefusalTest, EncryptRefusesAnInputThatIsNotWholeBlocks) {
    const std::string plain = RandomBytes(13);
    WriteFile(Path("plain"), plain);
    struct Row {
        const char* name;
        CliCall call;
        bool outFile;
    };
    const std::vector<Row> rows = {
        {"file to file", {{"encrypt", "plain", "out"}}, true},
        {"file to standard output", {{"encrypt", "plain", "-"}}, false},
        {"pipe to file", {{"encrypt", "-", "out"}, plain}, true},
        {"pipe to file, many threads", {{"encrypt", "--threads", "8", "-", "out"}, plain}, true},
        {"pipe to standard output", {{"encrypt", "-", "-"}, plain}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(Path("out"), "old content");
        const CliRun run = Run(row.call);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("13 bytes"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--pad"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(Path("out")), "old content");
        EXPECT_EQ(Names(), (std::vector<std::string>{"out", "plain"}));
        if (row.call.input) {
            // What came before the end was a whole block and may have gone out already.
            EXPECT_TRUE(run.out.empty() || run.out == Encrypted(plain.substr(0, 8)));
        } else {
            EXPECT_EQ(run.out, "");
        }
    }
}

// Decrypting a ciphertext cut short writes every whole block, keeps OUT, and then fails
// naming the bytes left over.
TEST_F(RefusalTest, DecryptOfATruncatedCiphertextWritesTheWholeBlocksAndFails) {
    const std::string plain = RandomBytes(8 * 100);
    const std::string cut = Encrypted(plain).substr(0, 8 * 99 + 3);
    WriteFile(Path("cut"), cut);
    const std::vector<CliCall> calls = {
        {{"decrypt", "cut", "out"}},
        {{"decrypt", "--threads", "4", "-", "out"}, cut},
    };
    for (const CliCall& call : calls) {
        SCOPED_TRACE(call.args[1]);
        WriteFile(Path("out"), "old content");
        const CliRun run = Run(call);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("3 bytes at the end are not a whole 8-byte block"),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(ReadFile(Path("out")) == plain.substr(0, 8 * 99));
    }
    const CliRun toStdout = Run({"decrypt", "cut", "-"});
    EXPECT_EQ(toStdout.status, 1);
    EXPECT_TRUE(toStdout.out == plain.substr(0, 8 * 99));
    EXPECT_EQ(toStdout.err,
              "jiami-cli: cut: 3 bytes at the end are not a whole 8-byte block and "
              "were not decrypted\n");
}

using FailureTest = CliTest;

// Each failure exits 1 with `jiami-cli: <file>: <platform text>` and leaves OUT as it was.
TEST_F(FailureTest, FileErrorsNameTheFileAndLeaveOutputAsItWas) {
    WriteFile(Path("plain"), RandomBytes(64));
    std::filesystem::create_directory(Path("folder"));
    struct Row {
        CliCall call;
        std::string message;
    };
    std::vector<Row> rows = {
        {{{"encrypt", P("missing"), P("out")}}, P("missing") + ": File not found"},
        {{{"decrypt", "missing", "out"}}, "missing: File not found"},
        {{{"encrypt", "folder", "out"}}, "folder: File access denied"},
        {{{"encrypt", "plain", "plain/out"}}, "plain/out: Invalid filename"},
        {{{"decrypt", "plain", "nowhere/out"}}, "nowhere/out: File not found"},
        {{{"encrypt", "plain", "folder"}}, "folder: File access denied"},
        {{{"encrypt", "plain", ""}}, "'': File not found"},
        {{{"encrypt", "", "out"}}, "'': File not found"},
        {{{"encrypt", "plain", "/dev/fd/999"}}, "/dev/fd/999: File not found"},      // not open
        {{{"encrypt", "plain", "/dev/fd/0"}, ""}, "/dev/fd/0: File access denied"},  // read end
    };
    // Standard output on a full disk: a copy of the full device, where device nodes may be made.
    const TempFolder devices;
    if (MakeDeviceCopy(devices / "full", FullDevice)) {
        rows.push_back({{{"encrypt", "plain", "-"}, {}, {}, devices / "full"}, "-: Disk full"});
        rows.push_back(
            {{{"decrypt", "-", "-"}, RandomBytes(3 * MiB), {}, devices / "full"}, "-: Disk full"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        WriteFile(Path("out"), "old content");
        const CliRun run = Run(row.call);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "jiami-cli: " + row.message + "\n");
        EXPECT_EQ(ReadFile(Path("out")), "old content");
        EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "out", "plain"}));
        EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));
    }
}

using PadTest = CliTest;

// --pad appends 1 to 8 spaces, 8 when the length is already whole blocks; the result is one
// block longer at most and decrypts to the input and its spaces. (At 256 threads the chunks are
// small, so the largest input is shared among several workers before the last block.)
TEST_F(PadTest, PadAppendsOneToEightSpaces) {
    for (const std::size_t length : {0, 1, 7, 8, 9, 15, 16, 8 * 1024 + 5, 300 * 1024 + 3}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::string plain = RandomBytes(length, RandomSeed + length);
        const std::string padded = plain + std::string(8 - length % 8, ' ');
        WriteFile(Path("plain"), plain);
        ExpectSuccess(Run({"encrypt", "--pad", "--threads", "256", "plain", "fromFile"}));
        const CliRun piped = Run(CliCall{{"encrypt", "-", "-p", "-"}, plain});
        ExpectSuccess(piped);
        EXPECT_TRUE(ReadFile(Path("fromFile")) == Encrypted(padded));
        EXPECT_TRUE(piped.out == Encrypted(padded));
        ExpectSuccess(Run({"decrypt", "fromFile", "back"}));
        EXPECT_TRUE(ReadFile(Path("back")) == padded);
    }
}

// The window's Encrypt pads "xf.txt" and encrypts it into "yf.txt"; `encrypt --pad` of that
// plaintext without its padding gives the same "yf.txt". The typed texts give pads of 8, 5, 6
// and 1 spaces; Ctrl-Z bytes count like any other.
TEST_F(PadTest, PadGivesTheBytesOfTheWindowsEncrypt) {
    const std::vector<std::optional<std::string>> typed = {
        std::nullopt, "abc", Utf8ToGbk("一二\r\nxyzw"), "\x1a\x1a\x1a\x1a\x1a\x1a\x1a"};
    const std::vector<std::size_t> pads = {8, 5, 6, 1};
    for (std::size_t i = 0; i < typed.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const std::filesystem::path drive = Path("drive" + std::to_string(i));
        std::filesystem::create_directory(drive);
        TextBuffer textBuffer;
        std::shared_ptr<const KeyTables> key;
        StartupPreparation(textBuffer, drive, CipherKey{}, key);
        if (typed[i]) {
            textBuffer.SetText(*typed[i]);
        }
        EncryptCommand(textBuffer, drive, *key);

        std::string plain = ReadFile(drive / PlaintextFileName);
        const std::size_t end = plain.find_last_not_of(' ') + 1;  // the sample text ends in "."
        EXPECT_EQ(plain.size() - end, pads[i]);
        plain.resize(end);
        WriteFile(Path("unpadded"), plain);
        ExpectSuccess(Run({"encrypt", "--pad", "unpadded", "cipher"}));
        EXPECT_TRUE(ReadFile(Path("cipher")) == ReadFile(drive / CiphertextFileName));
    }
}

}  // namespace
}  // namespace jiami::test
