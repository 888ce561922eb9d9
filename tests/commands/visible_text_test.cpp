// SPDX-License-Identifier: MIT
// Names in messages: control characters never reach a terminal or a message box as they are.
#include <gtest/gtest.h>

#include <string>

#include "commands/visible_text.h"

namespace jiami {
namespace {

TEST(QuotedName, QuotesOnlyNamesWithControlCharactersAsLsDoes) {
    const struct {
        std::string name;
        std::string shown;
    } rows[] = {
        {"plain.txt", "plain.txt"},
        {"with  spaces, 'quotes' and \"more\"", "with  spaces, 'quotes' and \"more\""},
        {"中文 \xd6\xd0\xce\xc4 \xff", "中文 \xd6\xd0\xce\xc4 \xff"},  // UTF-8, GBK, no UTF-8
        {"a\x1b]0;owned\x07", "'a'$'\\033'']0;owned'$'\\a'"},
        {"new\nline", "'new'$'\\n''line'"},
        {"\t\r leading", "$'\\t\\r'' leading'"},
        {"it's\x7f", "'it'\\''s'$'\\177'"},
        {"c1 \xc2\x9b"
         "31m",
         "'c1 '$'\\302\\233''31m'"},  // CSI, U+009B, in UTF-8
        {"\xc2\xa0 no-break space", "\xc2\xa0 no-break space"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.name));
        EXPECT_EQ(QuotedName(row.name), row.shown);
    }
}

TEST(VisibleMessage, QuotesTheNameWhereverItStandsAndEscapesAnyOtherControl) {
    const std::string name = "/tmp/x\x1b[2J";
    EXPECT_EQ(VisibleMessage("jiami-cli: " + name + ": File not found", name),
              "jiami-cli: '/tmp/x'$'\\033''[2J': File not found");
    EXPECT_EQ(VisibleMessage("Cannot open file \"" + name + "\". " + name, name),
              "Cannot open file \"'/tmp/x'$'\\033''[2J'\". '/tmp/x'$'\\033''[2J'");
    // A name not given (a folder of the file named, say) still shows no control character.
    EXPECT_EQ(VisibleMessage("/tmp/x\x1b[2J/xf.txt: Disk full", "/elsewhere"),
              "/tmp/x\\033[2J/xf.txt: Disk full");
    EXPECT_EQ(VisibleMessage("no name at all\n"), "no name at all\\n");
    EXPECT_EQ(VisibleMessage("plain: File not found", "plain"), "plain: File not found");
}

}  // namespace
}  // namespace jiami
