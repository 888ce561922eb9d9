// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>

#include "commands/errors.h"
#include "desktop/error_box.h"

namespace jiami::test {
namespace {

// The file is named once, whichever way the error's own message names it.
TEST(FileErrorText, NamesTheFileOnceBeforeTheReason) {
    const std::filesystem::path file = "/d/in.txt";
    const struct {
        const char* name;
        // Held through the base class so that errors of different types share one table;
        // FileErrorText is handed a plain std::exception and has to tell the kinds apart itself.
        std::shared_ptr<const std::exception> error;
        const char* text;
    } cases[] = {
        {"platform text", std::make_shared<IoError>(ENOENT, file), "/d/in.txt: File not found"},
        {"own prefix", std::make_shared<OutOfMemoryError>(file), "/d/in.txt: Out of memory"},
        {"quoted",
         std::make_shared<IoError>(EACCES, file, "Cannot open file", FileInMessage::Quoted,
                                   "Permission denied"),
         "Cannot open file \"/d/in.txt\". Permission denied"},
        {"no file of its own", std::make_shared<DataError>("empty"), "/d/in.txt: empty"},
        {"allocation", std::make_shared<std::bad_alloc>(), "/d/in.txt: Out of memory"},
        {"any other", std::make_shared<std::runtime_error>("odd"), "/d/in.txt: odd"},
    };
    for (const auto& c : cases) {
        // The quoted row gets no path in front because its message already holds it, whereas the
        // DataError and runtime_error rows carry none and are prefixed. For bad_alloc the expected
        // reason is a fixed text, not its what(), whose wording the standard leaves to the
        // library.
        EXPECT_EQ(FileErrorText(file, *c.error).toStdString(), c.text) << c.name;
    }
}

}  // namespace
}  // namespace jiami::test
