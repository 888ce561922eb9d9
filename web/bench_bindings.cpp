// SPDX-License-Identifier: MIT
// What bench/web measures in the browser, timed inside the core so that the page's calls do not
// count: the bulk path over a buffer, and the key search on one thread, as jiami-cli's portable
// path runs them natively.
#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/key_search.h"
#include "cipher/cipher.h"
#include "commands/block_rules.h"
#include "commands/commands.h"
#include "json_writer.h"
#include "lab/attack_model.h"

using namespace jiami;
using jiami::web::Json;

namespace {

std::string answer;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

extern "C" {

// Encrypts `megabytes` MiB of bytes `repeats` times in place with the built-in key; answers the
// best time and its rate.
EMSCRIPTEN_KEEPALIVE const char* bench_encrypt(int megabytes, int repeats) {
    const std::shared_ptr<const KeyTables> key = BuildKeyTables();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(megabytes) << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    }
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        EncryptBlocks(*key, bytes.data(), bytes.data(), bytes.size() / BlockSize, 0);
        best = std::min(best, SecondsSince(start));
    }
    Json json;
    json.Begin()
        .Key("bytes")
        .UInt(bytes.size())
        .Key("seconds")
        .Number(best)
        .Key("bytesPerSecond")
        .Number(static_cast<double>(bytes.size()) / best)
        .Key("check")
        .Int(bytes[12345])
        .End();
    answer = json.Text();
    return answer.c_str();
}

// Searches `positions` seeds of the generator's order on one thread for the key of the window's
// first ciphertext under the built-in key, as `jiami-cli crack --demo` does; answers the rate.
EMSCRIPTEN_KEEPALIVE const char* bench_search(double positions) {
    const std::shared_ptr<const KeyTables> key = BuildKeyTables();
    std::string cipher = DemonstrationPlaintext();
    EncryptBlocks(*key, reinterpret_cast<const std::uint8_t*>(cipher.data()),
                  reinterpret_cast<std::uint8_t*>(cipher.data()), cipher.size() / BlockSize, 0);
    const CiphertextPart part{
        0, {reinterpret_cast<const std::uint8_t*>(cipher.data()), cipher.size()}};
    const std::vector<KnownText> guesses =
        TrailingKnownTexts(DemonstrationText(), WholeBlockBytes(cipher.size()), part, "padding ");
    KeySearchOptions options;
    options.seeds = {0, static_cast<std::uint64_t>(positions) - 1};
    options.order = SeedOrder::Generator;
    options.threads = 1;
    const auto start = std::chrono::steady_clock::now();
    const KeySearchResult result = SearchKeys(guesses, options);
    const double seconds = SecondsSince(start);
    Json json;
    json.Begin()
        .Key("seeds")
        .UInt(result.seedsSearched)
        .Key("seconds")
        .Number(seconds)
        .Key("seedsPerSecond")
        .Number(static_cast<double>(result.seedsSearched) / seconds)
        .Key("candidates")
        .UInt(result.candidates.size())
        .End();
    answer = json.Text();
    return answer.c_str();
}

}  // extern "C"
