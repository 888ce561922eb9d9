// SPDX-License-Identifier: MIT
// Any bytes as "yf.txt" through the desktop program's Decrypt stream: the whole blocks decrypt
// and are committed as "zf.txt", exactly those; a tail of 1 to 7 bytes gives DataError after
// that; no temporary file stays behind.
//
// The first input byte chooses how the stream runs (chunk size and threads), so that chunk
// edges and the worker pipeline are exercised with tiny inputs; the rest is "yf.txt".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/cipher.h"
#include "commands/block_stream.h"
#include "commands/errors.h"
#include "fuzz_support.h"

namespace {

std::uint8_t* Bytes(std::string& s) {
    return reinterpret_cast<std::uint8_t*>(s.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jiami::fuzz;
    static const std::shared_ptr<const jiami::KeyTables> key = jiami::BuildKeyTables();
    if (size == 0) {
        return 0;
    }
    jiami::StreamOptions options;
    options.chunkBytes = jiami::BlockSize * (1 + (data[0] & 7));
    options.threads = 1 + (data[0] >> 3 & 3);
    const std::string ciphertext(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::filesystem::path folder = ScratchFolder();
    const std::filesystem::path yf = folder / "yf.txt";
    const std::filesystem::path zf = folder / "zf.txt";
    WriteFile(yf, ciphertext);
    WriteFile(zf, "an older zf.txt");

    const std::size_t whole = ciphertext.size() / jiami::BlockSize * jiami::BlockSize;
    const std::size_t tail = ciphertext.size() - whole;
    bool loopEnded = false;
    bool refused = false;
    try {
        jiami::BlockStream(
            yf, zf, *key, jiami::Direction::Decrypt, [&] { loopEnded = true; }, options);
    } catch (const jiami::DataError& e) {
        refused = true;
        FUZZ_CHECK(std::string_view(e.what()).find(std::to_string(tail) + " byte") !=
                   std::string_view::npos);
    }
    FUZZ_CHECK(loopEnded);
    FUZZ_CHECK(refused == (tail != 0));

    // Exactly the whole blocks, each decrypted with its own index: encrypting them again gives
    // the ciphertext back, and the block network agrees on the last of them, whose index
    // shows whether the chunks were numbered right.
    const std::string plaintext = ReadFile(zf);
    FUZZ_CHECK(plaintext.size() == whole);
    const std::size_t blocks = whole / jiami::BlockSize;
    if (blocks > 0) {
        std::string again = plaintext;
        jiami::EncryptBlocks(*key, Bytes(again), Bytes(again), blocks, 0);
        FUZZ_CHECK(again == ciphertext.substr(0, whole));
        const std::size_t last = blocks - 1;
        jiami::Block block;
        jiami::DecryptBlock(*key, data + 1 + last * jiami::BlockSize, block.data(), last);
        FUZZ_CHECK(std::memcmp(block.data(), plaintext.data() + last * jiami::BlockSize,
                               jiami::BlockSize) == 0);
    }
    FUZZ_CHECK((Names(folder) == std::vector<std::string>{"yf.txt", "zf.txt"}));
    return 0;
}
