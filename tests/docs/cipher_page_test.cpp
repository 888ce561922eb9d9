// SPDX-License-Identifier: MIT
// The cipher's definition page against the program: every number the page gives a learner to
// check an implementation with (the generator's draws, each key's tables, blocks at several
// indexes, one block step by step, the demonstration text and the window's first ciphertext)
// is read from the page and compared with what the cipher and the commands compute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/generator.h"
#include "commands/commands.h"
#include "commands/text_buffer.h"
#include "support/test_files.h"

namespace jiami {
namespace {

struct BlockRow {
    int line = 0;
    std::uint64_t index = 0;
    int rounds = 0;
    Block plaintext{};
    Block ciphertext{};
};

struct StepRow {
    int line = 0;
    std::string step;  // "input", "substitution k" or "permutation k"
    Block state{};
};

struct PageKey {
    int line = 0;
    CipherKey key;
    std::vector<int> permutation;
    std::vector<int> substitution;
    std::vector<BlockRow> blocks;
    std::vector<StepRow> steps;
};

struct GeneratorRow {
    int line = 0;
    int draw = 0;  // the draw's number from seed 0, 1 for the first
    std::uint32_t state = 0;
    int range = 0;  // n of Random(n), from the table's heading
    int value = 0;
};

struct DemonstrationRow {
    int line = 0;
    int number = 0;
    std::string bytes;
    std::size_t length = 0;
};

struct CipherPage {
    std::vector<GeneratorRow> generator;
    std::vector<PageKey> keys;
    std::vector<DemonstrationRow> demonstrationLines;
    std::vector<BlockRow> firstEncrypt;
};

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" `");
    const auto last = text.find_last_not_of(" `");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The cells of a table row "| a | b |", trimmed of spaces and backticks; empty for any other
// line and for a table's rule line.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    if (line.size() < 2 || line.front() != '|' || line.back() != '|' ||
        line.find("---") != std::string::npos) {
        return cells;
    }
    std::size_t start = 1;
    for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
        cells.push_back(Trim(line.substr(start, bar - start)));
    }
    return cells;
}

std::string HexBytes(std::string hex) {
    std::erase(hex, ' ');
    if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
        throw std::runtime_error("not hex: " + hex);
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

Block HexBlock(const std::string& hex) {
    const std::string bytes = HexBytes(hex);
    if (bytes.size() != BlockSize) {
        throw std::runtime_error("not a block: " + hex);
    }
    Block block;
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

bool StartsWithDigit(const std::string& cell) {
    return !cell.empty() && cell[0] >= '0' && cell[0] <= '9';
}

bool IsNumber(const std::string& cell) {
    return !cell.empty() && cell.find_first_not_of("0123456789") == std::string::npos;
}

bool IsBlock(const std::string& cell) {
    return cell.size() == 2 * BlockSize &&
           cell.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool IsBlockRow(const std::vector<std::string>& cells) {
    return cells.size() == 4 && IsNumber(cells[0]) && IsNumber(cells[1]) && IsBlock(cells[2]) &&
           IsBlock(cells[3]);
}

// The word of digits right after `label` in `text` ("seed 42" gives "42"); empty without one.
std::string NumberAfter(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) {
        return "";
    }
    const auto start = at + label.size();
    const auto end = text.find_first_not_of("0123456789", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A line of the page's P or S listing, "P[ 8..15] 51 23 ..." or "S[3_]  15 84 ...": the
// numbers after the bracket; nothing for any other line.
std::vector<int> ListedNumbers(const std::string& text, char table) {
    std::vector<int> numbers;
    const auto close = text.find(']');
    if (text.size() < 3 || text[0] != table || text[1] != '[' || close == std::string::npos) {
        return numbers;
    }
    std::istringstream in(text.substr(close + 1));
    for (int value; table == 'S' ? in >> std::hex >> value : in >> value;) {
        numbers.push_back(value);
    }
    return numbers;
}

BlockRow ReadBlockRow(int line, const std::vector<std::string>& cells) {
    return {line, std::stoull(cells[0]), std::stoi(cells[1]), HexBlock(cells[2]),
            HexBlock(cells[3])};
}

// Reads the page's sections: "## The demonstration text", and under "## Known-answer vectors"
// the generator's section, one section per key ("### Key A: seed N, schedule DDDDDDD") with its
// P and S lines, block rows and step rows, and the first Encrypt's section (its heading names
// 加密).
CipherPage ReadCipherPage() {
    std::ifstream in(JIAMI_CIPHER_PAGE);
    if (!in) {
        throw std::runtime_error("cannot read " JIAMI_CIPHER_PAGE);
    }
    enum class Section { Other, Demonstration, Generator, Key, FirstEncrypt };
    CipherPage page;
    Section section = Section::Other;
    std::string text;
    int drawRange = 0;
    for (int lineNumber = 1; std::getline(in, text); ++lineNumber) {
        if (text.starts_with("## ")) {
            section = text == "## The demonstration text" ? Section::Demonstration : Section::Other;
        } else if (text.starts_with("### ")) {
            const std::string seed = NumberAfter(text, ": seed ");
            const std::string schedule = NumberAfter(text, ", schedule ");
            if (text.starts_with("### Key ") && !seed.empty() &&
                schedule.size() == ScheduleLength) {
                section = Section::Key;
                PageKey key;
                key.line = lineNumber;
                key.key.seed = static_cast<std::uint32_t>(std::stoul(seed));
                for (std::size_t i = 0; i < ScheduleLength; ++i) {
                    key.key.RoundSchedule[i] = schedule[i] - '0';
                }
                page.keys.push_back(key);
            } else if (text.starts_with("### The generator")) {
                section = Section::Generator;
            } else if (text.find("加密") != std::string::npos) {
                section = Section::FirstEncrypt;
            } else {
                section = Section::Other;
            }
        }
        const std::vector<std::string> cells = Cells(text);
        switch (section) {
            case Section::Demonstration:
                if (cells.size() == 4 && StartsWithDigit(cells[0])) {
                    page.demonstrationLines.push_back({lineNumber, std::stoi(cells[0]),
                                                       HexBytes(cells[2]), std::stoul(cells[3])});
                }
                break;
            case Section::Generator:
                if (cells.size() == 3 && cells[2].starts_with("Random(")) {
                    drawRange = std::stoi(cells[2].substr(std::string("Random(").size()));
                } else if (cells.size() == 3 && StartsWithDigit(cells[0])) {
                    page.generator.push_back({lineNumber, std::stoi(cells[0]),
                                              static_cast<std::uint32_t>(std::stoul(cells[1])),
                                              drawRange, std::stoi(cells[2])});
                }
                break;
            case Section::Key: {
                PageKey& key = page.keys.back();
                const std::vector<int> listedP = ListedNumbers(text, 'P');
                const std::vector<int> listedS = ListedNumbers(text, 'S');
                if (!listedP.empty() || !listedS.empty()) {
                    key.permutation.insert(key.permutation.end(), listedP.begin(), listedP.end());
                    key.substitution.insert(key.substitution.end(), listedS.begin(), listedS.end());
                } else if (IsBlockRow(cells)) {
                    key.blocks.push_back(ReadBlockRow(lineNumber, cells));
                } else if (cells.size() == 2 && cells[0] != "step") {
                    key.steps.push_back({lineNumber, cells[0], HexBlock(cells[1])});
                }
                break;
            }
            case Section::FirstEncrypt:
                if (IsBlockRow(cells)) {
                    page.firstEncrypt.push_back(ReadBlockRow(lineNumber, cells));
                }
                break;
            case Section::Other:
                break;
        }
    }
    return page;
}

std::string Where(int line) {
    return std::string("docs/cipher.md:") + std::to_string(line);
}

TEST(CipherPage, TheGeneratorsDrawsAreTheProgramsGenerator) {
    const CipherPage page = ReadCipherPage();
    ASSERT_FALSE(page.generator.empty()) << "no generator rows found in docs/cipher.md";
    for (const GeneratorRow& row : page.generator) {
        SCOPED_TRACE(Where(row.line));
        ASSERT_GT(row.range, 0) << "a draw row under no Random(n) heading";
        // The page's draws count from seed 0.
        std::uint32_t state = 0;
        for (int k = 0; k < row.draw; ++k) {
            state = Generator::Step(state);
        }
        EXPECT_EQ(row.state, state);
        EXPECT_EQ(row.value, Generator::Draw(state, row.range));
        // The program draws the permutation's swaps from Random(63) and then the substitution's
        // from Random(255): the page's ranges are the program's at each draw.
        const int permutationDraws = 2 * PermutationSwaps;
        EXPECT_EQ(row.range,
                  row.draw <= permutationDraws ? PermutationDrawRange : SubstitutionDrawRange);
    }
}

TEST(CipherPage, EachKeysTablesAreTheTablesItsSeedDraws) {
    const CipherPage page = ReadCipherPage();
    ASSERT_FALSE(page.keys.empty()) << "no key sections found in docs/cipher.md";
    for (const PageKey& key : page.keys) {
        SCOPED_TRACE(Where(key.line));
        const KeyTables keyTables(key.key);
        const CipherTables& tables = keyTables.Tables();
        ASSERT_EQ(key.permutation.size(), 64u);
        ASSERT_EQ(key.substitution.size(), 256u);
        for (int j = 0; j < 64; ++j) {
            EXPECT_EQ(key.permutation[j], tables.BitPermutation[j]) << "P[" << j << "]";
        }
        for (int j = 0; j < 256; ++j) {
            int value = 0;
            for (int k = 0; k < 8; ++k) {
                value |= tables.SubstitutionBitTable[j][k] << k;
            }
            EXPECT_EQ(key.substitution[j], value) << "S[" << j << "]";
        }
    }
}

TEST(CipherPage, EachBlockEncryptsAndDecryptsAsShownByTheNetworkAndTheBulkPath) {
    const CipherPage page = ReadCipherPage();
    ASSERT_FALSE(page.keys.empty()) << "no key sections found in docs/cipher.md";
    for (const PageKey& key : page.keys) {
        ASSERT_FALSE(key.blocks.empty()) << Where(key.line) << ": no block rows";
        const KeyTables tables(key.key);
        for (const BlockRow& row : key.blocks) {
            SCOPED_TRACE(Where(row.line));
            EXPECT_EQ(row.rounds, tables.RoundCount(row.index));
            Block out;
            EncryptBlock(tables, row.plaintext.data(), out.data(), row.index);
            EXPECT_EQ(out, row.ciphertext) << "the network";
            DecryptBlock(tables, row.ciphertext.data(), out.data(), row.index);
            EXPECT_EQ(out, row.plaintext) << "the network, decrypting";
            EncryptBlocks(tables, row.plaintext.data(), out.data(), 1, row.index);
            EXPECT_EQ(out, row.ciphertext) << "the bulk path";
            DecryptBlocks(tables, row.ciphertext.data(), out.data(), 1, row.index);
            EXPECT_EQ(out, row.plaintext) << "the bulk path, decrypting";
        }
    }
}

TEST(CipherPage, TheBlockStepByStepIsTheProgramsLayers) {
    const CipherPage page = ReadCipherPage();
    std::size_t stepsSeen = 0;
    for (const PageKey& key : page.keys) {
        if (key.steps.empty()) {
            continue;
        }
        const KeyTables tables(key.key);
        ASSERT_EQ(key.steps.front().step, "input") << Where(key.steps.front().line);
        Block state = key.steps.front().state;
        for (std::size_t i = 1; i < key.steps.size(); ++i) {
            const StepRow& row = key.steps[i];
            SCOPED_TRACE(Where(row.line));
            if (row.step.starts_with("substitution")) {
                ColumnSubstitute(tables, state.data(), state.data());
            } else {
                ASSERT_TRUE(row.step.starts_with("permutation")) << row.step;
                PermuteBits(tables, state.data(), state.data());
            }
            EXPECT_EQ(state, row.state) << row.step;
        }
        // The last state is the block's ciphertext at index 0.
        Block out;
        EncryptBlock(tables, key.steps.front().state.data(), out.data(), 0);
        EXPECT_EQ(out, state) << Where(key.steps.back().line) << ": not the ciphertext";
        stepsSeen += key.steps.size();
    }
    EXPECT_GT(stepsSeen, 0u) << "no step-by-step table found in docs/cipher.md";
}

TEST(CipherPage, TheDemonstrationTextIsTheBytesEncryptAppends) {
    const CipherPage page = ReadCipherPage();
    const auto lines = DemonstrationLines();
    ASSERT_EQ(page.demonstrationLines.size(), lines.size());
    for (const DemonstrationRow& row : page.demonstrationLines) {
        SCOPED_TRACE(Where(row.line));
        ASSERT_GE(row.number, 1);
        ASSERT_LE(static_cast<std::size_t>(row.number), lines.size());
        EXPECT_EQ(row.bytes, lines[row.number - 1]);
        EXPECT_EQ(row.length, row.bytes.size());
    }
}

// The window's first Encrypt after a start with no edits, with the built-in key, writes the
// page's xf.txt and yf.txt.
TEST(CipherPage, TheFirstEncryptWritesTheFilesShown) {
    const CipherPage page = ReadCipherPage();
    ASSERT_FALSE(page.firstEncrypt.empty()) << "no first Encrypt rows found in docs/cipher.md";
    std::string plaintext;
    std::string ciphertext;
    for (std::size_t i = 0; i < page.firstEncrypt.size(); ++i) {
        const BlockRow& row = page.firstEncrypt[i];
        EXPECT_EQ(row.index, i) << Where(row.line);
        plaintext.append(row.plaintext.begin(), row.plaintext.end());
        ciphertext.append(row.ciphertext.begin(), row.ciphertext.end());
    }
    test::TempFolder drive;
    TextBuffer textBuffer;
    std::shared_ptr<const KeyTables> key;
    StartupPreparation(textBuffer, drive.Path(), CipherKey{}, key);
    EncryptCommand(textBuffer, drive.Path(), *key);
    EXPECT_EQ(test::ReadFile(drive / "xf.txt"), plaintext);
    EXPECT_EQ(test::ReadFile(drive / "yf.txt"), ciphertext);
}

}  // namespace
}  // namespace jiami
