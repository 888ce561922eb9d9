// SPDX-License-Identifier: MIT
// What the fuzz targets share: a check that stops the process with a message (libFuzzer then
// keeps the input that did it), a scratch folder of the process's own, and whole files read and
// written around the code under test (a failure there throws, which also stops the process).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/test_files.h"

namespace jiami::fuzz {

using test::Names;
using test::ReadFile;
using test::WriteFile;

[[noreturn]] inline void Fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

#define FUZZ_CHECK(condition)                                    \
    do {                                                         \
        if (!(condition)) {                                      \
            ::jiami::fuzz::Fail(#condition, __FILE__, __LINE__); \
        }                                                        \
    } while (false)

// A folder made once per process and removed with everything in it when the process exits.
// The folder object is never destroyed, so that it outlives the static objects the exit
// handler would otherwise race with.
inline const std::filesystem::path& ScratchFolder() {
    static const test::TempFolder* const folder = new test::TempFolder;
    static const bool removedAtExit = std::atexit([] {
                                          std::error_code ignored;
                                          std::filesystem::remove_all(folder->Path(), ignored);
                                      }) == 0;
    (void)removedAtExit;
    return folder->Path();
}

}  // namespace jiami::fuzz
