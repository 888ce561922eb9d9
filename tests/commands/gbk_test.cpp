// SPDX-License-Identifier: MIT
#include "commands/gbk.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

#include "commands/errors.h"

namespace jiami::test {
namespace {

using namespace std::string_literals;

// "加密过程结束解密" and the euro sign, in GBK and in Unicode.
const std::string SampleGbk =
    "\xbc\xd3\xc3\xdc\xb9\xfd\xb3\xcc\xbd\xe1\xca\xf8\xbd\xe2\xc3\xdc\x80";
const std::u16string SampleUtf16 = u"加密过程结束解密€";
const std::string SampleUtf8 = "加密过程结束解密€";

TEST(Gbk, DecodesAndEncodesChineseText) {
    EXPECT_EQ(GbkToUtf16(SampleGbk), SampleUtf16);
    EXPECT_EQ(Utf16ToGbk(SampleUtf16), SampleGbk);
    EXPECT_EQ(GbkToUtf8(SampleGbk), SampleUtf8);
    EXPECT_EQ(Utf8ToGbk(SampleUtf8), SampleGbk);
    EXPECT_EQ(GbkToUtf16("i=128\r\n"), u"i=128\r\n");
}

TEST(Gbk, BytesThatStartNoGbkSequenceBecomeStandIns) {
    const struct {
        std::string gbk;
        std::u16string text;
    } cases[] = {
        {"\x80", u"\u20ac"},            // the euro sign, a single byte in CP936
        {"\xff", u"\xdcff"},            // never valid
        {"a\x81", u"a\xdc81"},          // a lead byte at the end
        {"\x81\r\n", u"\xdc81\r\n"},    // a lead byte before a line break keeps it
        {"\xbc\xd3\xbc", u"加\xdcbc"},  // a pair, then half of one
        {"\xa1\x7f", u"\xdca1\x7f"},    // 0x7F is no trail byte
        {"\0\x7f"s, u"\0\x7f"s},        // ASCII as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.gbk));
        EXPECT_EQ(GbkToUtf16(c.gbk), c.text);
        EXPECT_EQ(Utf16ToGbk(c.text), c.gbk);
    }
}

TEST(Gbk, EverySingleByteAndEveryPairSurvivesDecodingAndEncoding) {
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        ASSERT_EQ(Utf16ToGbk(GbkToUtf16(one)), one) << "byte " << b;
    }
    for (int lead = 0x80; lead < 0x100; ++lead) {
        for (int trail = 0; trail < 0x100; ++trail) {
            std::string two{static_cast<char>(lead), static_cast<char>(trail)};
            std::u16string text = GbkToUtf16(two);
            ASSERT_EQ(Utf16ToGbk(text), two) << "bytes " << lead << " " << trail;
            ASSERT_LE(text.size(), 2u);
        }
    }
}

TEST(Gbk, RandomBytesSurviveDecodingAndEncoding) {
    const std::uint32_t seed = 20240501;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(4096, '\0');
        for (char& c : bytes) {
            // Half the rounds favour bytes from the GBK range, where pairs form.
            c = static_cast<char>(round % 2 ? 0x80 + rng() % 0x80 : rng() % 0x100);
        }
        ASSERT_EQ(Utf16ToGbk(GbkToUtf16(bytes)), bytes) << "round " << round;
    }
}

TEST(Gbk, ACharacterGbkCannotHoldIsRefusedNamingItAndItsLine) {
    const struct {
        std::u16string text;
        std::string message;
    } cases[] = {
        {u"😀", "Line 1: the character \"😀\" (U+1F600) cannot be encoded in GBK"},
        {u"一\r\n二\r\n三😀", "Line 3: the character \"😀\" (U+1F600) cannot be encoded in GBK"},
        {u"a\nb\nc\nก", "Line 4: the character \"ก\" (U+0E01) cannot be encoded in GBK"},
        {u"a\rb\r\rc\r\nd\xd800", "Line 5: the character U+D800 cannot be encoded in GBK"},
        {u"\xdc41", "Line 1: the character U+DC41 cannot be encoded in GBK"},  // no byte's stand-in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            Utf16ToGbk(c.text);
            ADD_FAILURE() << "encoded";
        } catch (const EncodingError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    try {
        Utf8ToGbk("加密\n结束😀");
        ADD_FAILURE() << "encoded";
    } catch (const EncodingError& e) {
        EXPECT_STREQ(e.what(), "Line 2: the character \"😀\" (U+1F600) cannot be encoded in GBK");
    }
}

TEST(Gbk, TheTerminalFormsPassBytesTheyCannotConvertThrough) {
    EXPECT_EQ(GbkToUtf8("a\xff"
                        "b\x81"),
              "a\xff"
              "b\x81");
    EXPECT_EQ(Utf8ToGbk("\xff\xc3 \xed\xa0\x80"), "\xff\xc3 \xed\xa0\x80");  // not UTF-8
    EXPECT_EQ(Utf8ToGbk("\xc0\xaf"), "\xc0\xaf");  // an overlong form is not UTF-8 either
}

}  // namespace
}  // namespace jiami::test
