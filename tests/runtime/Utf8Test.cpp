/*
 * Checks the conversions between UTF-16 and UTF-8 against fixed tables. Well-formed texts must
 * convert in both directions without loss, with rows at the edges of the one- to four-byte forms.
 * Malformed input must not fail: each broken byte or unpaired surrogate turns into U+FFFD and the
 * intact characters around it survive.
 */
#include "Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
    const char* name;
    std::u16string text;
    std::string utf8;
};

class Utf8RoundTrip : public testing::TestWithParam<Utf8Case> {};

// Each direction is compared with the table and not with the other's result, so two errors that
// cancel out would still show.
TEST_P(Utf8RoundTrip, ConvertsBothWays) {
    EXPECT_EQ(rt::toUtf8(GetParam().text), GetParam().utf8);
    EXPECT_EQ(rt::fromUtf8(GetParam().utf8), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, Utf8RoundTrip, testing::Values(
    Utf8Case{"Empty", u"", ""},
    Utf8Case{"Ascii", u"'7 ' x", "'7 ' x"},
    Utf8Case{"Nul", std::u16string(1, u'\0'), std::string(1, '\0')},
    Utf8Case{"TwoBytes", u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
    Utf8Case{"Chinese", u"\u6578\u5B57" u"1", "\xE6\x95\xB8\xE5\xAD\x97" "1"},
    Utf8Case{"FullWidthDigit", u"\uFF11", "\xEF\xBC\x91"},
    Utf8Case{"LastOfBmp", u"\uFFFF", "\xEF\xBF\xBF"},
    Utf8Case{"SurrogatePair", u"\U0001D7D9", "\xF0\x9D\x9F\x99"},
    Utf8Case{"LastCodePoint", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"}),
    [](const testing::TestParamInfo<Utf8Case>& info) {return std::string(info.param.name);});
// clang-format on

struct BrokenCase {
    const char* name;
    std::string bytes;
    // One U+FFFD per rejected byte, not per sequence: the truncated E6 95 gives two, the encoded
    // surrogate ED A0 80 three.
    std::u16string text;
};

class Utf8Broken : public testing::TestWithParam<BrokenCase> {};

TEST_P(Utf8Broken, BecomesReplacementCharacters) {
    EXPECT_EQ(rt::fromUtf8(GetParam().bytes), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, Utf8Broken, testing::Values(
    BrokenCase{"LoneContinuation", "a\x80" "b", u"a\uFFFD" u"b"},
    BrokenCase{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
    BrokenCase{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    BrokenCase{"BeyondLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    BrokenCase{"Truncated", "\xE6\x95", u"\uFFFD\uFFFD"},
    BrokenCase{"InvalidLead", "\xFF" "7", u"\uFFFD" u"7"}),
    [](const testing::TestParamInfo<BrokenCase>& info) {return std::string(info.param.name);});
// clang-format on

TEST(Utf8Unpaired, SurrogatesBecomeReplacementCharacters) {
    // EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(rt::toUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD"
                                                                        "b");
    // A low surrogate before a high one is no pair, so both units are replaced separately.
    EXPECT_EQ(rt::toUtf8(std::u16string{char16_t(0xDC00), char16_t(0xD800)}),
              "\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
