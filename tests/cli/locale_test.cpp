// SPDX-License-Identifier: MIT
// Text on the command line and on the terminal in the locale's character set: a GBK terminal
// types and shows GBK, a UTF-8 or C locale UTF-8. The GBK locale is made with localedef in a
// folder of the test's own.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "commands/gbk.h"

namespace jiami::test {
namespace {

class LocaleTest : public CliTest {
  protected:
    // The environment of a GBK locale, or empty when localedef cannot make one here.
    std::vector<std::string> GbkLocale() {
        locales_ = std::make_unique<TempFolder>();
        const std::string command =
            "localedef -f GBK -i zh_CN " + (*locales_ / "zh_CN.GBK").string() + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            return {};
        }
        return {"LOCPATH=" + locales_->Path().string(), "LC_ALL=zh_CN.GBK"};
    }

    std::unique_ptr<TempFolder> locales_;
};

const std::vector<std::string> Utf8Locale = {"LC_ALL=C.UTF-8"};
const std::vector<std::string> CLocale = {"LC_ALL=C"};

TEST_F(LocaleTest, TextIsTypedAndShownInTheLocalesCharacterSet) {
    const std::vector<std::string> gbk = GbkLocale();
    if (gbk.empty()) {
        GTEST_SKIP() << "localedef cannot make a GBK locale here";
    }
    const std::string typed = "加密";                 // UTF-8, as this source is
    const std::string blockHex = "bcd3c3dc20202020";  // 加密 in GBK, padded
    const CliRun byHex = Run(CliCall{.args = {"trace", "--json", blockHex}, .env = Utf8Locale});
    ASSERT_EQ(byHex.status, 0) << byHex.err;

    // --text: the same block whether typed in UTF-8 or in GBK, each in its own locale.
    const struct {
        std::string text;
        std::vector<std::string> env;
    } typings[] = {{typed, Utf8Locale}, {typed, CLocale}, {Utf8ToGbk(typed), gbk}};
    for (const auto& t : typings) {
        SCOPED_TRACE(t.env.back());
        const CliRun run =
            Run(CliCall{.args = {"trace", "--json", "--text", t.text}, .env = t.env});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, byHex.out);
    }
    // The UTF-8 bytes in a GBK locale are three other GBK characters, not 加密.
    const CliRun misread = Run(CliCall{.args = {"trace", "--json", "--text", typed}, .env = gbk});
    EXPECT_EQ(misread.status, 0) << misread.err;
    EXPECT_NE(misread.out, byHex.out);

    // demo's text area: GBK bytes on a GBK terminal, UTF-8 elsewhere.
    std::filesystem::create_directory(Path("u"));
    std::filesystem::create_directory(Path("g"));
    const CliRun utf8 = Run(CliCall{.args = {"demo", "u"}, .env = Utf8Locale});
    const CliRun shownGbk = Run(CliCall{.args = {"demo", "g"}, .env = gbk});
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    ASSERT_EQ(shownGbk.status, 0) << shownGbk.err;
    EXPECT_NE(utf8.out.find("结束"), std::string::npos);
    EXPECT_TRUE(shownGbk.out == Utf8ToGbk(utf8.out));
}

TEST_F(LocaleTest, TextThatGbkCannotHoldIsAUsageErrorNamingIt) {
    const CliRun run = Run(CliCall{.args = {"trace", "--text", "\U0001F600"}, .env = Utf8Locale});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--text"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("U+1F600"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace jiami::test
