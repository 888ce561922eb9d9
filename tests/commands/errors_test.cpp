// SPDX-License-Identifier: MIT
#include "commands/errors.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace jiami::test {
namespace {

TEST(PlatformText, MapsEachErrnoToThePlatformsText) {
    // Several errno values share one text, so the text alone cannot tell them apart: ENOSPC,
    // EDQUOT and EFBIG all read "Disk full".
    const struct {
        int errnum;
        const char* text;
    } cases[] = {
        {ENOENT, "File not found"},
        {ENOTDIR, "Invalid filename"},
        {ENAMETOOLONG, "Invalid filename"},
        {EINVAL, "Invalid filename"},
        {EMFILE, "Too many open files"},
        {ENFILE, "Too many open files"},
        {EACCES, "File access denied"},
        {EPERM, "File access denied"},
        {EROFS, "File access denied"},
        {EISDIR, "File access denied"},
        {ETXTBSY, "File access denied"},
        {ENOSPC, "Disk full"},
        {EDQUOT, "Disk full"},
        {EFBIG, "Disk full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.errnum));
        EXPECT_EQ(PlatformText(c.errnum), c.text);
    }
}

TEST(PlatformText, AnyOtherErrnoGivesItsNumberAndTheSystemsMessage) {
    // 4242 stands for a number the system has no message for; the text must still be built from
    // whatever strerror returns.
    for (int errnum : {EIO, EBADF, EXDEV, ELOOP, 4242}) {
        SCOPED_TRACE(errnum);
        EXPECT_EQ(PlatformText(errnum),
                  "I/O error " + std::to_string(errnum) + ": " + std::strerror(errnum));
    }
    // The loop builds its expectation with strerror, so this literal pins the complete wording
    // once, with EIO as 5.
    EXPECT_EQ(PlatformText(EIO), "I/O error 5: Input/output error");
}

TEST(IoError, KeepsErrnoAndFileBesideTheText) {
    IoError plain(ENOSPC, "/d/yf.txt");
    EXPECT_STREQ(plain.what(), "Disk full");
    EXPECT_EQ(plain.Errno(), ENOSPC);
    EXPECT_EQ(plain.Path(), "/d/yf.txt");

    // A message passed in replaces the platform's text and is kept as it is. The path is stored
    // beside it and not added a second time.
    IoError own(ENOENT, "/d/a.txt", "Cannot open file \"/d/a.txt\". No such file or directory");
    EXPECT_STREQ(own.what(), "Cannot open file \"/d/a.txt\". No such file or directory");
    EXPECT_EQ(own.Errno(), ENOENT);

    // Caught in one place by the front ends, as an Error.
    try {
        // Caught by reference to the base, so the object is not sliced and still carries the text
        // and path that IoError set.
        throw IoError(EACCES, "/d/x");
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "File access denied");
        EXPECT_EQ(e.Path(), "/d/x");
    }
}

// Without a naming argument the message leaves the file out. Prefix gives "file: reason", and
// Quoted gives the reason, the file in quotes, a full stop and the detail. A quote inside the file
// name is not escaped, as the third row shows.
TEST(Error, KeepsTheFileTheReasonAndTheDetailApartAndWordsTheMessageAsAsked) {
    const struct {
        Error error;
        const char* message;
    } cases[] = {
        {Error("Text exceeds memo capacity", "/d/xf.txt"), "Text exceeds memo capacity"},
        {Error("line 3: not UTF-8 text", "/d/jiami.conf", FileInMessage::Prefix),
         "/d/jiami.conf: line 3: not UTF-8 text"},
        {Error("Cannot open file", "/d/x\"y.txt", FileInMessage::Quoted, "File access denied"),
         "Cannot open file \"/d/x\"y.txt\". File access denied"},
        {OutOfMemoryError("/d/big"), "/d/big: Out of memory"},
        {Error("Cannot find the settings file: HOME is not set"),
         "Cannot find the settings file: HOME is not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_STREQ(c.error.what(), c.message);
        // The reason never carries the file, whatever the message does.
        if (!c.error.Path().empty()) {
            // Errors without a file are left out because searching for an empty string finds it at
            // position 0, never npos.
            EXPECT_EQ(c.error.Reason().find(c.error.Path().string()), std::string::npos);
        }
    }
    // The detail given here wins over the platform's text: EACCES alone would read "File access
    // denied", yet Detail() returns "Permission denied". Errno() keeps the number whatever the
    // wording.
    const IoError quoted(EACCES, "/d/yf.txt", "Cannot create file", FileInMessage::Quoted,
                         "Permission denied");
    EXPECT_EQ(quoted.Reason(), "Cannot create file");
    EXPECT_EQ(quoted.Detail(), "Permission denied");
    EXPECT_EQ(quoted.Naming(), FileInMessage::Quoted);
    EXPECT_EQ(quoted.Errno(), EACCES);
}

}  // namespace
}  // namespace jiami::test
