// SPDX-License-Identifier: MIT
// Names in messages: control characters, the characters that turn text around or show as
// nothing, and bytes that are not UTF-8 never reach a terminal or a message box as they are.
#include <gtest/gtest.h>

#include <string>

#include "commands/visible_text.h"

namespace jiami {
namespace {

TEST(QuotedName, QuotesOnlyNamesThatWouldNotShowAsThemselvesAsLsDoes) {
    const struct {
        std::string name;
        std::string shown;
    } rows[] = {
        {"plain.txt", "plain.txt"},
        {"with  spaces, 'quotes' and \"more\"", "with  spaces, 'quotes' and \"more\""},
        {"中文 文件.txt", "中文 文件.txt"},
        // GBK bytes and a stray byte are not UTF-8: the terminal would show them as anything.
        {"中文 \xd6\xd0\xce\xc4 \xff", "'中文 '$'\\326\\320\\316\\304'' '$'\\377'"},
        {"cut \xe4\xb8", "'cut '$'\\344\\270'"},             // a character cut short
        {"long \xc0\xaf", "'long '$'\\300\\257'"},           // an overlong '/'
        {"half \xed\xa0\x80", "'half '$'\\355\\240\\200'"},  // a surrogate
        // U+202E shows "abc<RLO>gnp.exe" as "abcexe.png"; U+2066 to U+2069 isolate.
        {"abc\u202egnp.exe", "'abc'$'\\342\\200\\256''gnp.exe'"},
        {"x\u2067y\u2069", "'x'$'\\342\\201\\247''y'$'\\342\\201\\251'"},
        {"\u200fmark", "$'\\342\\200\\217''mark'"},
        // Zero-width characters make two names that look alike.
        {"pay\u200bpal", "'pay'$'\\342\\200\\213''pal'"},
        {"join\u200d\ufeff", "'join'$'\\342\\200\\215\\357\\273\\277'"},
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
    EXPECT_EQ(VisibleMessage("unknown option '--x\u202efdp.'"),
              "unknown option '--x\\342\\200\\256fdp.'");
    EXPECT_EQ(VisibleMessage("bad \xff byte, 中文 kept"), "bad \\377 byte, 中文 kept");
    EXPECT_EQ(VisibleMessage("plain: File not found", "plain"), "plain: File not found");
}

}  // namespace
}  // namespace jiami
