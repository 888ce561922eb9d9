// SPDX-License-Identifier: MIT
#include "support/test_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace jiami::test {

// Gives tests their own folders and moves whole files, name lists and repeatable random bytes in
// and out of them. A temporary folder lives as long as its object, whose destructor first restores
// the owner's rights and then deletes the tree. The runtime folder is instead made once per
// process and left in place. Apart from that cleanup, which ignores errors, failures surface as
// exceptions.
TempFolder::TempFolder(std::filesystem::perms permissions) {
    // mkdtemp replaces the six X's in this very string, so it must be writable and holds the real
    // name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "jiami-test-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    path_ = pattern;
    std::filesystem::permissions(path_, permissions);
}

const std::filesystem::path& TestRuntimeFolder() {
    // Set up on the first call; if that throws, the static stays unset and the next call tries
    // again.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made = JIAMI_TEST_RUNTIME_DIR;
        // EEXIST is expected, since an earlier test program may have made the folder. The mode is
        // then set anyway, because mkdir leaves an existing one alone.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            throw std::runtime_error("mkdir " + made.string() + ": " + std::strerror(errno));
        }
        std::filesystem::permissions(made, std::filesystem::perms::owner_all);
        return made;
    }();
    return folder;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    const auto writable = [&](const std::filesystem::path& folder) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    };
    writable(path_);
    // The iterator hands out a folder before it descends into it, so the rights are restored in
    // time for its contents to be listed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Setting permissions follows symbolic links, so a link to a folder outside would change
        // that folder's mode.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            writable(it->path());
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

std::set<std::string> TempFolder::Names() const {
    // The qualifier is needed: inside the class, plain Names finds the member, which takes no
    // argument.
    const std::vector<std::string> names = test::Names(path_);
    return {names.begin(), names.end()};
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return bytes;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Small writes sit in the stream's buffer, so an error such as a full disk may show only at
    // the flush. A failed open is caught here as well.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string RandomBytes(std::size_t size, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // One generator step per byte, so a shorter result is the beginning of a longer one with
        // the same seed.
        c = static_cast<char>(rng() & 0xFF);
    }
    return bytes;
}

bool MakeDeviceCopy(const std::filesystem::path& path, const unsigned (&device)[2]) {
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(device[0], device[1])) == 0) {
        return true;
    }
    // Only a missing privilege counts as a reason to skip; others, such as EEXIST for a name
    // already taken, throw.
    if (errno == EPERM) {
        return false;
    }
    throw std::runtime_error("mknod " + path.string() + ": " + std::strerror(errno));
}

}  // namespace jiami::test
