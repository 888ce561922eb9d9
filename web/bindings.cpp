// SPDX-License-Identifier: MIT
// The C ABI that the page calls: the window's commands over the page's drive folder, the key,
// and the lab's models, each answering in JSON (or UTF-16 for the text area). Every number the
// page shows comes from here; the page only draws it.
//
// Strings come in as UTF-8 (names, key texts) or UTF-16 (the text area, as the browser holds
// it); every answer is valid until the next call.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/avalanche.h"
#include "analysis/cipher_modes.h"
#include "analysis/key_facts.h"
#include "analysis/key_search.h"
#include "analysis/network_view.h"
#include "analysis/report.h"
#include "analysis/trace.h"
#include "analysis/unit_inspector.h"
#include "cipher/cipher.h"
#include "commands/block_rules.h"
#include "commands/commands.h"
#include "commands/errors.h"
#include "commands/gbk.h"
#include "commands/key_text.h"
#include "commands/settings.h"
#include "commands/text_buffer.h"
#include "commands/visible_text.h"
#include "json_writer.h"
#include "lab/attack_model.h"

using namespace jiami;
using jiami::web::Json;

namespace {

// The folder that stands for the drive: the page's own storage, mounted here by the page.
const std::filesystem::path Drive = "/drive";

struct Session {
    TextBuffer text;
    CipherKey key;  // the key in use: the built-in one, or one the user gave for this session
    std::string keySource = "builtin";
    std::shared_ptr<const KeyTables> tables;
    std::u16string shown;  // the text area's text, as last handed out
    std::string answer;    // the last JSON answer
    std::unique_ptr<AttackModel> attack;
    std::mt19937_64 random{std::random_device{}()};
};

Session& TheSession() {
    static Session session = [] {
        // Emscripten's file system starts with a umask of 0777, which would leave every file
        // the commands write unreadable: the usual 022 instead.
        ::umask(022);
        return Session{};
    }();
    return session;
}

const KeyTables& Tables() {
    Session& s = TheSession();
    if (!s.tables) {
        s.tables = BuildKeyTables(s.key);
    }
    return *s.tables;
}

const char* Answer(std::string json) {
    TheSession().answer = std::move(json);
    return TheSession().answer.c_str();
}

std::string WithFullStop(std::string message) {
    if (message.empty() || message.back() != '.') {
        message += '.';
    }
    return message;
}

// Runs `body` and answers its JSON, or {"error": message} as the desktop's central handler
// words it (the message with a full stop), whatever `body` throws.
template <typename Body>
const char* Run(Body body) {
    std::string message;
    try {
        return Answer(body());
    } catch (const Error& e) {
        message = VisibleMessage(e.what(), e.Path().native());
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    } catch (const std::exception& e) {
        message = VisibleMessage(e.what());
    } catch (...) {
        message = "Unknown error";
    }
    Json json;
    json.Begin().Key("error").String(WithFullStop(message)).End();
    return Answer(json.Text());
}

std::string Ok() {
    return "{\"error\":null}";
}

std::u16string ToU16(const char16_t* text, int length) {
    return std::u16string(text, static_cast<std::size_t>(std::max(length, 0)));
}

// The text area's lines: CR LF and a lone CR each become the browser's LF.
std::u16string ShownText(std::string_view gbk) {
    const std::u16string text = GbkToUtf16(gbk);
    std::u16string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            shown += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
        } else {
            shown += text[i];
        }
    }
    return shown;
}

// What the user typed, in GBK with CR LF line breaks; EncodingError names a character GBK
// lacks.
std::string BufferText(std::u16string_view text) {
    std::u16string lines;
    lines.reserve(text.size() + text.size() / 8);
    for (char16_t c : text) {
        if (c == u'\n' || c == 0x2028 || c == 0x2029) {
            lines += u"\r\n";
        } else {
            lines += c;
        }
    }
    return Utf16ToGbk(lines);
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

std::string Hex64(std::uint64_t word) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(word));
    return text;
}

// Sixteen hex digits as a block; std::invalid_argument otherwise.
Block BlockFromHex(std::string_view hex) {
    if (hex.size() != 2 * BlockSize) {
        throw std::invalid_argument("a block is 16 hex digits");
    }
    Block block{};
    for (std::size_t i = 0; i < hex.size(); ++i) {
        const char c = hex[i];
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else {
            throw std::invalid_argument("a block is 16 hex digits");
        }
        block[i / 2] = static_cast<std::uint8_t>(block[i / 2] << 4 | v);
    }
    return block;
}

// A whole number from the page (JavaScript numbers are doubles) as a count or index; only whole
// numbers 0 to 2^53 are exact there, anything else is refused rather than cast.
std::uint64_t WholeNumber(double value) {
    if (!(value >= 0 && value <= 9007199254740992.0) ||
        value != static_cast<double>(static_cast<std::uint64_t>(value))) {
        throw std::invalid_argument("not a whole number from 0 to 2^53");
    }
    return static_cast<std::uint64_t>(value);
}

TraceDirection DirectionOf(int decrypt) {
    return decrypt != 0 ? TraceDirection::Decrypt : TraceDirection::Encrypt;
}

void PutBlock(Json& json, const Block& block) {
    json.String(Hex(block.data(), block.size()));
}

// The key's round count for every index class, which the lessons show beside the blocks.
void PutSchedule(Json& json) {
    json.Key("rounds").BeginArray();
    for (std::size_t c = 0; c < ScheduleLength; ++c) {
        json.Int(Tables().RoundCount(c));
    }
    json.EndArray();
}

std::string CandidateJson(const CandidateKey& key) {
    Json json;
    json.Begin()
        .Key("seed")
        .UInt(key.seed)
        .Key("schedule")
        .String(ScheduleText(key.schedule))
        .Key("knownText")
        .UInt(key.knownText)
        .End();
    return json.Text();
}

// The attacker's guesses at the plaintext of a ciphertext the window wrote: its demonstration
// text at the end, before each possible padding, as the lab's attack assumes.
std::vector<KnownText> DemonstrationGuesses(const std::string& ciphertext) {
    const CiphertextPart part{
        0, {reinterpret_cast<const std::uint8_t*>(ciphertext.data()), ciphertext.size()}};
    return TrailingKnownTexts(DemonstrationText(), WholeBlockBytes(ciphertext.size()), part,
                              "padding ");
}

std::string BytesFromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 16 <= hex.size(); i += 16) {
        const Block block = BlockFromHex(hex.substr(i, 16));
        bytes.append(block.begin(), block.end());
    }
    return bytes;
}

}  // namespace

extern "C" {

// ---- The window -----------------------------------------------------------------------------

// Start-up: the eight-x "xf.txt" in the drive folder, the text buffer loaded from it, the
// key's tables built.
EMSCRIPTEN_KEEPALIVE const char* jiami_start() {
    return Run([] {
        Session& s = TheSession();
        StartupPreparation(s.text, Drive, s.key, s.tables);
        return Ok();
    });
}

// What the user typed replaces the buffer, as before every command on the desktop.
EMSCRIPTEN_KEEPALIVE const char* jiami_set_text(const char16_t* text, int length) {
    return Run([&] {
        TheSession().text.SetText(BufferText(ToU16(text, length)));
        return Ok();
    });
}

// The buffer as the text area shows it, as UTF-16; its length from jiami_text_length.
EMSCRIPTEN_KEEPALIVE const char16_t* jiami_text() {
    Session& s = TheSession();
    s.shown = ShownText(s.text.Text());
    return s.shown.data();
}

EMSCRIPTEN_KEEPALIVE int jiami_text_length() {
    return static_cast<int>(TheSession().shown.size());
}

EMSCRIPTEN_KEEPALIVE const char* jiami_open(const char* path) {
    return Run([&] {
        TheSession().text.LoadFromFile(path);
        return Ok();
    });
}

EMSCRIPTEN_KEEPALIVE const char* jiami_encrypt() {
    return Run([] {
        EncryptCommand(TheSession().text, Drive, Tables());
        return Ok();
    });
}

EMSCRIPTEN_KEEPALIVE const char* jiami_decrypt() {
    return Run([] {
        DecryptCommand(TheSession().text, Drive, Tables());
        return Ok();
    });
}

// The largest file the text area takes, for the page's reading of a picked file.
EMSCRIPTEN_KEEPALIVE double jiami_capacity() {
    return static_cast<double>(TextBuffer::Capacity);
}

// ---- The key --------------------------------------------------------------------------------

EMSCRIPTEN_KEEPALIVE const char* jiami_use_builtin_key() {
    return Run([] {
        Session& s = TheSession();
        s.tables = BuildKeyTables(CipherKey{});
        s.key = CipherKey{};
        s.keySource = "builtin";
        return Ok();
    });
}

// A session key typed in: the seed 0 to 4294967295, the schedule seven digits. Neither is ever
// echoed back.
EMSCRIPTEN_KEEPALIVE const char* jiami_use_key(const char* seedText, const char* scheduleText) {
    return Run([&] {
        const std::optional<std::uint32_t> seed = ParseSeedText(seedText);
        if (!seed) {
            throw SettingsError(
                "种子须为 0 到 4294967295 的整数 (seed: a whole number 0 to 4294967295)");
        }
        const std::optional<std::array<int, ScheduleLength>> schedule =
            ParseScheduleText(scheduleText);
        if (!schedule) {
            throw SettingsError("轮数表须为七位数字 0-9 (round schedule: seven digits 0-9)");
        }
        Session& s = TheSession();
        CipherKey key{*seed, *schedule};
        s.tables = BuildKeyTables(key);
        s.key = key;
        s.keySource = "session";
        return Ok();
    });
}

// A settings file the user picked, copied to `path` by the page, read with the desktop's strict
// reader; its key becomes the session's. The drive folder it may name has no meaning here and
// is left aside.
EMSCRIPTEN_KEEPALIVE const char* jiami_use_settings(const char* path) {
    return Run([&] {
        const Settings settings = ReadSettings(path, SettingsFile::Named);
        Session& s = TheSession();
        s.tables = BuildKeyTables(settings.key);
        s.key = settings.key;
        s.keySource = "settings";
        return Ok();
    });
}

// Where the key in use came from: "builtin", "session" or "settings".
EMSCRIPTEN_KEEPALIVE const char* jiami_key_source() {
    return Answer("\"" + TheSession().keySource + "\"");
}

// The key in use as a settings file, for the user who asks to keep it.
EMSCRIPTEN_KEEPALIVE const char* jiami_settings_file() {
    const CipherKey& key = TheSession().key;
    std::string schedule;
    for (int d : key.RoundSchedule) {
        schedule += static_cast<char>('0' + d);
    }
    Json json;
    json.Begin()
        .Key("text")
        .String("[cipher]\nseed=" + std::to_string(key.seed) + "\nroundSchedule=" + schedule + "\n")
        .End();
    return Answer(json.Text());
}

// ---- The lessons ----------------------------------------------------------------------------

// A short text as the block the lessons start from: its GBK bytes, spaces after them.
EMSCRIPTEN_KEEPALIVE const char* lab_block_from_text(const char16_t* text, int length) {
    return Run([&] {
        const std::string gbk = Utf16ToGbk(ToU16(text, length));
        const std::optional<Block> block = SpacePaddedBlock(gbk);
        if (!block) {
            throw std::invalid_argument("A block holds at most 8 bytes of GBK text (" +
                                        std::to_string(gbk.size()) + " given)");
        }
        Json json;
        json.Begin().Key("block");
        PutBlock(json, *block);
        json.End();
        return json.Text();
    });
}

// Every state of one block, as `jiami-cli trace --json` prints it, with the dependency marking:
// for each state and bit, the input bits it depends on.
EMSCRIPTEN_KEEPALIVE const char* lab_trace(const char* blockHex, double index, int decrypt) {
    return Run([&] {
        const auto blockIndex = WholeNumber(index);
        const BlockTrace trace =
            TraceBlock(Tables(), BlockFromHex(blockHex), blockIndex, DirectionOf(decrypt));
        const DependencyMap map = TraceDependencies(Tables(), blockIndex, DirectionOf(decrypt));
        Json json;
        json.Begin()
            .Key("trace")
            .Raw(TraceReportJson(trace))
            .Key("scheduleDigit")
            .Int(trace.scheduleDigit);
        json.Key("dependsOn").BeginArray();
        for (const auto& state : map.dependsOn) {
            json.BeginArray();
            for (std::uint64_t word : state) {
                json.String(Hex64(word));
            }
            json.EndArray();
        }
        json.EndArray().Key("reaches").BeginArray();
        for (const auto& state : map.reaches) {
            json.BeginArray();
            for (std::uint64_t word : state) {
                json.String(Hex64(word));
            }
            json.EndArray();
        }
        json.EndArray();
        PutSchedule(json);
        json.End();
        return json.Text();
    });
}

// One column's network: all 256 matching sums, the fired unit, the output sums.
EMSCRIPTEN_KEEPALIVE const char* lab_network(int column, int decrypt) {
    return Run([&] {
        const ColumnNetwork net = ReadColumnNetwork(Tables(), column, DirectionOf(decrypt));
        Json json;
        json.Begin().Key("in").Int(net.in).Key("fired").Int(net.firedUnit).Key("out").Int(net.out);
        json.Key("matchSums").BeginArray();
        for (int sum : net.matchSums) {
            json.Int(sum);
        }
        json.EndArray().Key("outputSums").BeginArray();
        for (int sum : net.outputSums) {
            json.Int(sum);
        }
        json.EndArray().End();
        return json.Text();
    });
}

// One matching unit taken apart, and the S-box it belongs to.
EMSCRIPTEN_KEEPALIVE const char* lab_unit(int column, int unit, int decrypt) {
    return Run([&] {
        const UnitInspection u = InspectUnit(Tables(), column, unit, DirectionOf(decrypt));
        const KeyTableListing listing = ReadKeyTableListing(Tables());
        Json json;
        json.Begin()
            .Key("column")
            .Int(u.columnValue)
            .Key("unit")
            .Int(u.unit)
            .Key("weightValue")
            .Int(u.weightValue)
            .Key("differingBits")
            .Int(u.differingBits)
            .Key("sum")
            .Int(u.sum)
            .Key("fires")
            .Bool(u.fires)
            .Key("outputValue")
            .Int(u.outputValue);
        const auto ints = [&](const char* key, const auto& values) {
            json.Key(key).BeginArray();
            for (int v : values) {
                json.Int(v);
            }
            json.EndArray();
        };
        ints("weights", u.weights);
        ints("inputs", u.inputs);
        ints("outputWeights", u.outputWeights);
        ints("sbox", SubstitutionTable(listing, DirectionOf(decrypt)));
        ints("sboxFixedPoints", listing.sboxFixedPoints);
        json.End();
        return json.Text();
    });
}

// One block and the same block with one input bit flipped, state by state.
EMSCRIPTEN_KEEPALIVE const char* lab_avalanche(const char* blockHex, double index, int bit,
                                               int decrypt) {
    return Run([&] {
        const BlockAvalanche a = TraceAvalanche(Tables(), BlockFromHex(blockHex),
                                                WholeNumber(index), bit, DirectionOf(decrypt));
        Json json;
        json.Begin().Key("bit").Int(a.bit).Key("rounds").Int(a.original.rounds);
        json.Key("steps").BeginArray();
        for (std::size_t s = 0; s < a.original.steps.size(); ++s) {
            json.Begin().Key("layer").String(TraceLayerName(a.original.steps[s].layer));
            json.Key("round").Int(a.original.steps[s].round).Key("original");
            PutBlock(json, a.original.steps[s].block);
            json.Key("flipped");
            PutBlock(json, a.flipped.steps[s].block);
            json.Key("difference").String(Hex64(a.difference[s]));
            json.Key("changed").Int(std::popcount(a.difference[s])).End();
        }
        json.EndArray().End();
        return json.Text();
    });
}

// Many random blocks at every round count, and the strict avalanche matrix at `sacRounds`.
EMSCRIPTEN_KEEPALIVE const char* lab_avalanche_statistics(double samples, int sacRounds,
                                                          double seed) {
    return Run([&] {
        AvalancheOptions options;
        options.samples = WholeNumber(samples);
        options.sacRounds = sacRounds;
        options.seed = WholeNumber(seed);
        options.threads = 1;
        const AvalancheStatistics stats = MeasureAvalanche(Tables(), options);
        Json json;
        json.Begin().Key("samples").UInt(stats.samples).Key("sacRounds").Int(stats.sacRounds);
        json.Key("meanChangedBits").BeginArray();
        for (const RoundAvalanche& r : stats.byRounds) {
            json.Number(r.meanChangedBits);
        }
        json.EndArray().Key("sac").BeginArray();
        for (int i = 0; i < 64; ++i) {
            json.BeginArray();
            for (int j = 0; j < 64; ++j) {
                json.Number(stats.SacProbability(i, j));
            }
            json.EndArray();
        }
        json.EndArray().End();
        return json.Text();
    });
}

// The example picture, or the bytes given, encrypted in a mode (0 the cipher's own, 1 one
// fixed round count, 2 chained), with the repeated blocks of both.
EMSCRIPTEN_KEEPALIVE const char* lab_patterns(const std::uint8_t* bytes, int length, int mode,
                                              int fixedRounds) {
    return Run([&] {
        const std::string plain(reinterpret_cast<const char*>(bytes),
                                static_cast<std::size_t>(std::max(length, 0)));
        const CipherMode m = mode == 1   ? CipherMode::Fixed
                             : mode == 2 ? CipherMode::Chained
                                         : CipherMode::Position;
        std::shared_ptr<const KeyTables> key = TheSession().tables;
        if (!key) {
            Tables();
            key = TheSession().tables;
        }
        const std::string cipher = EncryptInMode(key, plain, m, fixedRounds);
        const ModePatterns p = FindModePatterns(plain, cipher, m, fixedRounds);
        Json json;
        json.Begin().Key("mode").String(CipherModeName(m));
        json.Key("cipher").String(
            Hex(reinterpret_cast<const std::uint8_t*>(cipher.data()), cipher.size()));
        const auto patterns = [&](const char* key2, const BlockPatterns& b) {
            json.Key(key2)
                .Begin()
                .Key("blocks")
                .UInt(b.blocks)
                .Key("distinct")
                .UInt(b.distinctBlocks)
                .Key("repeated")
                .UInt(b.repeatedBlocks)
                .End();
        };
        patterns("plaintext", p.plaintext);
        patterns("ciphertext", p.ciphertext);
        json.End();
        return json.Text();
    });
}

// The key's tables as facts a learner can check: S's fixed points, the permutation's fixed
// bits, the round count of each index class.
EMSCRIPTEN_KEEPALIVE const char* lab_key_facts() {
    return Run([] {
        const KeyFacts facts = ReadKeyFacts(Tables());
        Json json;
        json.Begin().Key("sboxFixedPoints").BeginArray();
        for (int v : facts.sboxFixedPoints) {
            json.Int(v);
        }
        json.EndArray().Key("permutationFixedBits").BeginArray();
        for (int v : facts.permutationFixedBits) {
            json.Int(v);
        }
        json.EndArray().Key("roundsByIndexMod7").BeginArray();
        for (int v : facts.roundsByIndexMod7) {
            json.Int(v);
        }
        json.EndArray().End();
        return json.Text();
    });
}

// The lesson's example picture: 128 x 96 grey pixels, one byte each, of large flat areas (a
// house under the sun on a hill), as a simple drawing has; 12288 bytes, whole blocks.
EMSCRIPTEN_KEEPALIVE const char* lab_example_picture() {
    constexpr int width = 128;
    constexpr int height = 96;
    std::string pixels(width * height, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t grey = 200;  // sky
            const int sx = x - 100;
            const int sy = y - 18;
            if (sx * sx + sy * sy <= 121) {
                grey = 255;  // sun
            } else if (y > 70 + (x - 64) * (x - 64) / 400) {
                grey = 96;  // hill
            }
            if (x >= 30 && x < 70 && y >= 46 && y < 76) {
                grey = 160;  // wall
                if (x >= 44 && x < 54 && y >= 58) {
                    grey = 40;  // door
                } else if (x >= 58 && x < 66 && y >= 52 && y < 60) {
                    grey = 230;  // window
                }
            } else if (y >= 26 && y < 46 && x >= 26 + (46 - y) && x < 74 - (46 - y)) {
                grey = 64;  // roof
            }
            pixels[static_cast<std::size_t>(y * width + x)] = static_cast<char>(grey);
        }
    }
    Json json;
    json.Begin()
        .Key("width")
        .Int(width)
        .Key("bytes")
        .String(Hex(reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size()))
        .End();
    return Answer(json.Text());
}

// Part k of n of the positions first .. last, as `jiami-cli crack --part k/n` cuts them.
EMSCRIPTEN_KEEPALIVE const char* lab_part(double first, double last, int k, int n) {
    return Run([&] {
        const SeedRange part =
            PartOfSeeds({WholeNumber(first), WholeNumber(last)}, static_cast<std::uint64_t>(k),
                        static_cast<std::uint64_t>(n));
        Json json;
        json.Begin().Key("first").UInt(part.first).Key("last").UInt(part.last).End();
        return json.Text();
    });
}

// The bit permutation: where each bit goes, its cycles and the bits that stay where they are.
EMSCRIPTEN_KEEPALIVE const char* lab_permutation() {
    return Run([] {
        const KeyTableListing listing = ReadKeyTableListing(Tables());
        const KeyFacts facts = ReadKeyFacts(Tables());
        Json json;
        json.Begin().Key("goesTo").BeginArray();
        for (int v : listing.inversePermutation) {
            json.Int(v);
        }
        json.EndArray().Key("cycles").BeginArray();
        for (const std::vector<int>& cycle : facts.permutationCycles) {
            json.BeginArray();
            for (int v : cycle) {
                json.Int(v);
            }
            json.EndArray();
        }
        json.EndArray().Key("fixedBits").BeginArray();
        for (int v : facts.permutationFixedBits) {
            json.Int(v);
        }
        json.EndArray().End();
        return json.Text();
    });
}

// ---- The attack -----------------------------------------------------------------------------

// A new secret session key within an aligned range of 2^rangeBits seeds, and the window's first
// plaintext encrypted with it. The secret stays here until a search of the whole range ends.
EMSCRIPTEN_KEEPALIVE const char* attack_new(int rangeBits) {
    return Run([&] {
        Session& s = TheSession();
        const AttackSecret secret = DrawAttackSecret(rangeBits, s.random);
        s.attack = std::make_unique<AttackModel>(secret, DemonstrationPlaintext(),
                                                 KnownPlaintext::DemonstrationAtEnd);
        const std::string& c = s.attack->Ciphertext();
        Json json;
        json.Begin()
            .Key("first")
            .UInt(s.attack->Range().first)
            .Key("last")
            .UInt(s.attack->Range().last)
            .Key("ciphertext")
            .String(Hex(reinterpret_cast<const std::uint8_t*>(c.data()), c.size()))
            .Key("guesses")
            .UInt(s.attack->Case()->guesses.size())
            .End();
        return json.Text();
    });
}

// A worker's share of the search: the positions first .. last of the generator's order, tried
// on the guesses the attacker makes from `ciphertextHex` alone. Answers the candidates found.
EMSCRIPTEN_KEEPALIVE const char* attack_search(const char* ciphertextHex, double first,
                                               double last) {
    return Run([&] {
        const std::string ciphertext = BytesFromHex(ciphertextHex);
        const std::vector<KnownText> guesses = DemonstrationGuesses(ciphertext);
        KeySearchOptions options;
        options.seeds = {WholeNumber(first), WholeNumber(last)};
        options.order = SeedOrder::Generator;
        options.threads = 1;
        const KeySearchResult result = SearchKeys(guesses, options);
        Json json;
        json.Begin().Key("searched").UInt(result.seedsSearched).Key("candidates").BeginArray();
        for (const CandidateKey& key : result.candidates) {
            json.Raw(CandidateJson(key));
        }
        json.EndArray().End();
        return json.Text();
    });
}

// The search of the attack's whole range has ended: `cancelled`, or with the candidates the
// workers found, each "seed schedule knownText" on a line of its own. Answers what the lesson
// shows: the keys found, and, once the whole range was searched, the secret and the ciphertext
// decrypted with the key found.
EMSCRIPTEN_KEEPALIVE const char* attack_finish(const char* candidateLines, int cancelled,
                                               double searched, double seconds) {
    return Run([&] {
        Session& s = TheSession();
        if (!s.attack) {
            throw std::logic_error("no attack has been set up");
        }
        KeySearchResult result;
        result.seeds = s.attack->Range();
        result.order = SeedOrder::Generator;
        result.cancelled = cancelled != 0;
        result.seedsSearched = WholeNumber(searched);
        result.seconds = seconds;
        std::string_view lines(candidateLines);
        while (!lines.empty()) {
            const std::size_t end = std::min(lines.find('\n'), lines.size());
            const std::string line(lines.substr(0, end));
            lines.remove_prefix(std::min(end + 1, lines.size()));
            unsigned long long seed = 0;
            char schedule[8] = {};
            std::size_t knownText = 0;
            if (std::sscanf(line.c_str(), "%llu %7s %zu", &seed, schedule, &knownText) != 3) {
                continue;
            }
            CandidateKey key;
            key.seed = static_cast<std::uint32_t>(seed);
            key.knownText = knownText;
            for (std::size_t c = 0; c < ScheduleLength; ++c) {
                key.schedule[c] = schedule[c] == '?' ? UnknownDigit : schedule[c] - '0';
            }
            result.candidates.push_back(key);
        }
        std::sort(result.candidates.begin(), result.candidates.end(),
                  [](const CandidateKey& a, const CandidateKey& b) {
                      if (a.seed != b.seed) {
                          return a.seed < b.seed;
                      }
                      if (a.knownText != b.knownText) {
                          return a.knownText < b.knownText;
                      }
                      return a.schedule < b.schedule;
                  });
        s.attack->Finish(result);
        Json json;
        json.Begin().Key("cancelled").Bool(result.cancelled).Key("candidates").BeginArray();
        for (const CandidateKey& key : result.candidates) {
            json.Raw(CandidateJson(key));
        }
        json.EndArray();
        if (const std::optional<CipherKey> secret = s.attack->RevealedSecret()) {
            std::string schedule;
            for (int d : secret->RoundSchedule) {
                schedule += static_cast<char>('0' + d);
            }
            json.Key("secret")
                .Begin()
                .Key("seed")
                .UInt(secret->seed)
                .Key("schedule")
                .String(schedule);
            json.End();
            const CandidateKey* found = s.attack->FoundSecret();
            json.Key("found").Bool(found != nullptr);
            if (found != nullptr) {
                const std::u16string text = ShownText(s.attack->DecryptWith(*found));
                json.Key("decrypted").String16(text);
            }
        }
        json.End();
        return json.Text();
    });
}

// How long the whole key space takes at `seedsPerSecond`, in the learner's words.
EMSCRIPTEN_KEEPALIVE const char* attack_duration(double seconds) {
    return Run([&] {
        Json json;
        json.Begin().Key("text").String(DurationText(seconds)).End();
        return json.Text();
    });
}

}  // extern "C"
