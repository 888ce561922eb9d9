// SPDX-License-Identifier: MIT
// jiami-cli's breaking without brute force, run as a child: the S-box's tables, the
// differential walk, the tables read off chosen plaintext, the text-only search, and known
// text at any byte.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cipher/seed_tables.h"
#include "cli_runner.h"
#include "json_value.h"
#include "support/test_files.h"

namespace jiami::test {
namespace {

class CryptanalysisCliTest : public CliTest {
  protected:
    std::string KeyFile(const std::string& name, std::uint32_t seed, const std::string& schedule) {
        WriteFile(Path(name),
                  "[cipher]\nseed=" + std::to_string(seed) + "\nroundSchedule=" + schedule + "\n");
        return P(name);
    }

    // `plain` encrypted with the key of `settings` into `name`.
    std::string Encrypt(const std::string& plain, const std::string& settings,
                        const std::string& name, bool pad = false) {
        std::vector<std::string> args = {"encrypt", "-s", settings, plain, P(name)};
        if (pad) {
            args.insert(args.begin() + 1, "--pad");
        }
        const CliRun run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return P(name);
    }
};

TEST_F(CryptanalysisCliTest, SboxTablesAndTheirFiguresBesideRandomOnes) {
    const Json json = ParsedJson(Run({"sbox", "--ddt", "--lat", "--json"}));
    ASSERT_EQ(json["ddt"].array.size(), 256u);
    ASSERT_EQ(json["lat"].array.size(), 256u);
    double uniformity = 0;
    double bias = 0;
    for (std::size_t a = 1; a < 256; ++a) {
        ASSERT_EQ(json["ddt"][a].array.size(), 256u);
        double row = 0;
        for (std::size_t b = 0; b < 256; ++b) {
            row += json["ddt"][a][b].number;
            uniformity = std::max(uniformity, json["ddt"][a][b].number);
            if (b != 0) {
                bias = std::max(bias, std::abs(json["lat"][a][b].number));
            }
        }
        EXPECT_EQ(row, 256);  // every x has one output difference
    }
    EXPECT_EQ(json["differentialUniformity"].number, uniformity);
    EXPECT_EQ(json["maxLinearBias"].number, bias);
    EXPECT_EQ(json["ddt"][0][0].number, 256);
    // The built-in key's S-box, against random permutations.
    EXPECT_EQ(uniformity, 30);
    EXPECT_EQ(bias, 50);
    EXPECT_EQ(json["random"]["samples"].number, 1000);
    EXPECT_LT(json["random"]["differentialUniformity"]["mean"].number, 15);
    EXPECT_GT(json["random"]["maxLinearBias"]["deviation"].number, 0);
    EXPECT_TRUE(json["otherKeys"]["differentialUniformity"].Has("most"));

    const CliRun ddtOnly = Run({"sbox", "--ddt", "--json"});
    EXPECT_NE(ddtOnly.out.find("\"ddt\""), std::string::npos);
    EXPECT_EQ(ddtOnly.out.find("\"lat\""), std::string::npos);
    const CliRun text = Run({"sbox", "--lat"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("largest linear bias (|lat[a][b]|, a and b != 0): 50 of 128"),
              std::string::npos)
        << text.out;
}

TEST_F(CryptanalysisCliTest, DifferentialWalkPredictedAgainstMeasured) {
    const Json json =
        ParsedJson(Run({"differential", "--json", "--rounds", "3", "--samples", "40000"}));
    ASSERT_EQ(json["rounds"].array.size(), 3u);
    const Json& first = json["rounds"][0];
    for (const char* field :
         {"round", "inputDifference", "outputDifference", "predicted", "measured", "pairs"}) {
        EXPECT_TRUE(first.Has(field)) << field;
    }
    EXPECT_EQ(first["pairs"].number, 40000);
    EXPECT_EQ(first["inputDifference"].string, json["inputDifference"].string);
    const double p = first["predicted"].number;
    EXPECT_NEAR(first["measured"].number, p, 4 * std::sqrt(p * (1 - p) / 40000) + 1e-9);

    const Json given =
        ParsedJson(Run({"differential", "--json", "--rounds", "1", "8000000000000000"}));
    EXPECT_EQ(given["inputDifference"].string, "8000000000000000");

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"differential", "0000000000000000"},
          std::vector<std::string>{"differential", "xyz"},
          std::vector<std::string>{"differential", "--rounds", "11"},
          std::vector<std::string>{"differential", "--samples", "100000000"}}) {
        const CliRun run = Run(args);
        EXPECT_EQ(run.status, 2) << CommandLine(args) << "\n" << run.err;
    }
}

struct TablesRow {
    const char* schedule;
    int status;
    const char* decided;
    bool permutation;
};

// Planted keys with and without the digits 0 and 1: what is read agrees with sbox --json of the
// same key, and a key that gives no start is said to.
TEST_F(CryptanalysisCliTest, TablesReadOffChosenPlaintext) {
    const std::string chosen = P("chosen.bin");
    ASSERT_EQ(
        Run(CliCall{{"crack", "--tables", "--print-chosen"}, {}, {}, Path("chosen.bin")}).status,
        0);
    const TablesRow rows[] = {
        {"3041592", 0, "3041592", true},
        {"0110000", 0, "0110000", true},
        {"5905222", 1, "??0????", false},
        {"3141592", 1, "???????", false},
    };
    for (const TablesRow& row : rows) {
        SCOPED_TRACE(row.schedule);
        const std::string settings = KeyFile("key.conf", 987654321u, row.schedule);
        const std::string cipher = Encrypt(chosen, settings, "chosen.yf");
        const CliRun run = Run({"crack", "--tables", "--json", chosen, cipher});
        EXPECT_EQ(run.status, row.status) << run.err;
        const std::optional<Json> json = JsonReader::Parse(run.out);
        ASSERT_TRUE(json) << run.out;
        EXPECT_EQ((*json)["schedule"].string, row.decided);
        EXPECT_EQ((*json)["complete"].boolean, row.status == 0);
        const Json key = ParsedJson(Run({"sbox", "--json", "-s", settings}));
        if (std::string(row.decided).find('0') != std::string::npos) {
            ASSERT_EQ((*json)["sbox"].array.size(), 256u);
            for (std::size_t v = 0; v < 256; ++v) {
                ASSERT_EQ((*json)["sbox"][v].number, key["sbox"][v].number) << v;
            }
        } else {
            EXPECT_EQ((*json)["sbox"].kind, Json::Kind::Null);
            EXPECT_NE(run.err.find("no class of one round"), std::string::npos) << run.err;
        }
        ASSERT_EQ((*json)["permutation"].kind == Json::Kind::Array, row.permutation);
        if (row.permutation) {
            for (std::size_t j = 0; j < 64; ++j) {
                ASSERT_EQ((*json)["permutation"][j].number, key["permutation"][j].number) << j;
            }
        } else {
            EXPECT_NE((*json)["bound"].string, "");
        }
    }
}

std::string TextFile(const std::string& name) {
    return ReadFile(std::filesystem::path(JIAMI_SOURCE_DIR) / "tests/analysis/texts" / name);
}

// A yf.txt of Chinese text found with nothing known of its plaintext; UTF-16 is no text the
// search knows.
TEST_F(CryptanalysisCliTest, TextOnlySearchFindsThePlantedKey) {
    constexpr std::uint64_t Position = 123'456'789;
    const std::uint32_t seed = SeedAtPosition(Position);
    const std::string settings = KeyFile("key.conf", seed, "2718281");
    const std::string range =
        std::to_string(Position - 3000) + "-" + std::to_string(Position + 3000);
    WriteFile(Path("gbk.txt"), TextFile("spring-morning.gbk.txt"));
    const std::string cipher = Encrypt(P("gbk.txt"), settings, "yf.txt", true);
    const Json json = ParsedJson(Run({"crack", "--text", cipher, "--positions", range, "--json"}));
    EXPECT_EQ(json["seed"].number, seed);
    EXPECT_EQ(json["schedule"].string, "2718281");
    ASSERT_FALSE(json["candidates"].array.empty());
    EXPECT_EQ(json["candidates"][0]["encoding"].string, "GBK");
    EXPECT_EQ(json["seedsSearched"].number, 6001);

    const CliRun text = Run({"crack", "--text", cipher, "--positions", range});
    EXPECT_NE(text.out.find("key found: seed " + std::to_string(seed) + ", schedule 2718281"),
              std::string::npos)
        << text.out;

    WriteFile(Path("utf16.txt"), TextFile("spring-morning.utf16.txt"));
    const std::string other = Encrypt(P("utf16.txt"), settings, "utf16.yf", true);
    const CliRun refused = Run({"crack", "--text", other, "--positions", range, "--json"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("no key decrypts it to text"), std::string::npos) << refused.err;
}

// A fragment 7 bytes into a block: placed at a block's start it fits no key, and the message
// says how to place it; --at places it where it stands.
TEST_F(CryptanalysisCliTest, KnownTextAtAnyByte) {
    const std::string settings = KeyFile("key.conf", 4242u, "1234567");
    const std::string plain = TextFile("river.ascii.txt").substr(0, 160);
    WriteFile(Path("plain.txt"), plain);
    const std::string cipher = Encrypt(P("plain.txt"), settings, "cipher.bin");
    WriteFile(Path("known.txt"), plain.substr(7, 40));
    const CliRun found =
        Run({"crack", "--at", "7", "--seeds", "4000-4500", "--json", P("known.txt"), cipher});
    const Json json = ParsedJson(found);
    EXPECT_EQ(json["seed"].number, 4242);
    EXPECT_EQ(json["schedule"].string, "123456?");  // the blocks 0 to 5 that it covers, in part

    const CliRun misplaced = Run({"crack", "--seeds", "4000-4500", P("known.txt"), cipher});
    EXPECT_EQ(misplaced.status, 1);
    EXPECT_NE(misplaced.err.find("start of block 0: where it starts inside a block, --at BYTE"),
              std::string::npos)
        << misplaced.err;
}

// The weaknesses of a key with one-round classes, and of the built-in one without.
TEST_F(CryptanalysisCliTest, WeaknessesWithTheKeysFigures) {
    const Json json =
        ParsedJson(Run({"weaknesses", "--json", "-s", KeyFile("k.conf", 0, "0120340")}));
    EXPECT_EQ(json["oneRound"]["classes"].array.size(), 3u);
    EXPECT_EQ(json["oneRound"]["sboxOfZero"].number, 74);  // the built-in seed's S[00]
    EXPECT_EQ(json["noKeyMixing"]["invariantRoundCounts"].number, 10);
    EXPECT_EQ(json["positionRounds"]["prefixRoundCounts"].number, 10);
    EXPECT_EQ(json["sbox"]["differentialUniformity"].number, 30);
    const CliRun text = Run({"weaknesses"});
    EXPECT_NE(text.out.find("No class has schedule digit 0"), std::string::npos) << text.out;
}

TEST_F(CryptanalysisCliTest, RefusesCommandLinesItCannotTake) {
    WriteFile(Path("f"), std::string(64, 'a'));
    const std::vector<std::vector<std::string>> lines = {
        {"crack", "--print-chosen"},
        {"crack", "--tables", P("f")},
        {"crack", "--tables", "--demo", P("f")},
        {"crack", "--tables", "--print-chosen", P("f")},
        {"crack", "--text", P("f"), P("f")},
        {"crack", "--text", P("f"), "--seeds", "1-2"},
        {"crack", "--at", "3", "--offset", "1", P("f"), P("f")},
        {"crack", "--at", "3", "--demo", P("f")},
        {"crack"},
    };
    for (const std::vector<std::string>& args : lines) {
        const CliRun run = Run(args);
        EXPECT_EQ(run.status, 2) << CommandLine(args) << "\n" << run.err;
        EXPECT_NE(run.err.find("Try 'jiami-cli --help'"), std::string::npos) << run.err;
    }
    // Too few blocks to tell text from chance, over every seed: refused at once.
    const CliRun tooShort = Run({"crack", "--text", P("f")});
    EXPECT_EQ(tooShort.status, 1);
    EXPECT_NE(tooShort.err.find("too few to tell text from chance"), std::string::npos)
        << tooShort.err;
}

}  // namespace
}  // namespace jiami::test
