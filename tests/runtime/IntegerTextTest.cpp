/*
 * Checks conversion between UTF-16 text and 32-bit integers in both directions. Each parse row
 * feeds one text to parseInteger and tryParseInteger, which must agree: a value from both, or
 * EConvertError from the first and an empty optional from the second. Formatting has its own rows,
 * and a random test plays both directions against snprintf. Together the parse rows fix the
 * grammar: leading spaces, at most one sign, an optional $, x or 0x prefix, then digits up to the
 * end of the text.
 */
#include "IntegerText.h"
#include "Exception.h"
#include "TestSupport.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

namespace {

using namespace std::string_literals;
using testing_support::caseName;
using testing_support::describe;

// A row: the text, and either its value or the exact failure message.
struct ParseCase {
    // Counted strings, so a row can hold a NUL. Such a row needs the s literal, since conversion
    // from a plain literal would stop at the NUL.
    std::u16string text;
    // Empty means the text must be rejected. Decimal rows follow the signed range, so 2147483648
    // is valid only with a minus. Hexadecimal rows give a 32-bit pattern: $FFFFFFFF is -1, and a
    // minus negates modulo 2^32, so -$FFFFFFFF is 1 and -$80000000 stays INT32_MIN.
    std::optional<std::int32_t> value;
    // Quotes the text unchanged, with its spaces, sign and prefix; left empty in valid rows and
    // not read there.
    std::u16string message;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << "'" << describe(c.text) << "' -> ";
    if (c.value) {
        *out << *c.value;
    } else {
        *out << "EConvertError \"" << describe(c.message) << "\"";
    }
}

// This helper and the next fill exactly one of value and message, which lets the test branch on
// value alone.
ParseCase valid(std::u16string text, std::int32_t value) {
    return {std::move(text), value, {}};
}
ParseCase invalid(std::u16string text, std::u16string message) {
    return {std::move(text), std::nullopt, std::move(message)};
}

class IntegerTextParse : public testing::TestWithParam<ParseCase> {};

TEST_P(IntegerTextParse, GivesValueOrExactFailure) {
    const ParseCase& c = GetParam();
    // Asks whether a value is present, not whether it is nonzero, so rows that expect 0 take this
    // branch too.
    if (c.value) {
        EXPECT_EQ(rt::parseInteger(c.text), *c.value);
        // Compares optionals, so an empty result is reported as a mismatch rather than
        // dereferenced.
        EXPECT_EQ(rt::tryParseInteger(c.text), c.value);
        return;
    }
    // Stands outside the try block: an exception from the non-throwing form would leave the test
    // and count as a failure.
    EXPECT_EQ(rt::tryParseInteger(c.text), std::nullopt);
    try {
        const std::int32_t value = rt::parseInteger(c.text);
        // Reached only when nothing was thrown; the value shows how the text was misread.
        ADD_FAILURE() << "accepted as " << value;
    } catch (const rt::EConvertError& failure) {
        // Compares the whole UTF-16 message, including what follows an embedded NUL.
        EXPECT_EQ(failure.message(), c.message) << describe(failure.message());
        EXPECT_STREQ(failure.kindName(), "EConvertError");
        // what() is a C string, so for the row with 7 and a NUL both sides end right after the 7;
        // the message comparison above covers the rest.
        EXPECT_STREQ(failure.what(), rt::toUtf8(c.message).c_str()); // as far as a NUL
    }
}

// GoogleTest wants unique names of letters, digits and underscores. Raw texts such as $FF or a
// lone space do not qualify, so caseName has to turn distinct texts of a suite into distinct valid
// names.
std::string nameOf(const testing::TestParamInfo<ParseCase>& info) {
    return caseName(info.param.text);
}

// The rules in order; each threshold from both sides.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Decimal, IntegerTextParse, testing::Values(
    valid(u"0", 0),
    valid(u"7", 7),
    valid(u"123", 123),
    valid(u"00", 0),
    valid(u"+0007", 7),
    valid(u"-0", 0),
    valid(u"+0", 0),
    valid(u"214748364", 214748364),
    valid(u"2147483647", INT32_MAX),
    valid(u"+2147483647", INT32_MAX),
    valid(u"-2147483647", -INT32_MAX),
    valid(u"-2147483648", INT32_MIN),
    valid(u"0000000000002147483647", INT32_MAX),
    valid(u"-00000000002147483648", INT32_MIN),
    invalid(u"2147483648", u"'2147483648' is not a valid integer value"),
    invalid(u"+2147483648", u"'+2147483648' is not a valid integer value"),
    invalid(u"-2147483649", u"'-2147483649' is not a valid integer value"),
    invalid(u"2147483649", u"'2147483649' is not a valid integer value"),
    invalid(u"4294967295", u"'4294967295' is not a valid integer value"),
    invalid(u"4294967296", u"'4294967296' is not a valid integer value"),
    invalid(u"21474836470", u"'21474836470' is not a valid integer value"),
    invalid(u"-21474836480", u"'-21474836480' is not a valid integer value"),
    invalid(u"99999999999999999999", u"'99999999999999999999' is not a valid integer value"),
    invalid(u"1e3", u"'1e3' is not a valid integer value"),
    invalid(u"1.0", u"'1.0' is not a valid integer value"),
    invalid(u"1,000", u"'1,000' is not a valid integer value"),
    invalid(u"00x10", u"'00x10' is not a valid integer value")),
    nameOf);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Hexadecimal, IntegerTextParse, testing::Values(
    valid(u"$FF", 255),
    valid(u"$ff", 255),
    valid(u"x1f", 31),
    valid(u"X1F", 31),
    valid(u"0x1f", 31),
    valid(u"0X1F", 31),
    valid(u"$0", 0),
    valid(u"0x0", 0),
    valid(u"$aBcDeF", 0xABCDEF),
    valid(u"0X7fffFFFF", INT32_MAX),
    valid(u"-$10", -16),
    valid(u"+$10", 16),
    valid(u"-x1", -1),
    valid(u"-0x7FFFFFFF", -INT32_MAX),
    valid(u"$0FFFFFFF", 0x0FFFFFFF),
    valid(u"$FFFFFFFF", -1),
    valid(u"-$FFFFFFFF", 1),
    valid(u"$80000000", INT32_MIN),
    valid(u"-$80000000", INT32_MIN),
    valid(u"-$80000001", INT32_MAX),
    valid(u"$0FFFFFFFF", -1),
    valid(u"$00000000000FFFFFFFF", -1),
    invalid(u"$100000000", u"'$100000000' is not a valid integer value"),
    invalid(u"$1FFFFFFFF", u"'$1FFFFFFFF' is not a valid integer value"),
    invalid(u"0x123456789", u"'0x123456789' is not a valid integer value"),
    invalid(u"$", u"'$' is not a valid integer value"),
    invalid(u"x", u"'x' is not a valid integer value"),
    invalid(u"X", u"'X' is not a valid integer value"),
    invalid(u"0x", u"'0x' is not a valid integer value"),
    invalid(u"0X", u"'0X' is not a valid integer value"),
    invalid(u"-$", u"'-$' is not a valid integer value"),
    invalid(u"+0x", u"'+0x' is not a valid integer value"),
    invalid(u"$-1", u"'$-1' is not a valid integer value"),
    invalid(u"$$1", u"'$$1' is not a valid integer value"),
    invalid(u"0x0x1", u"'0x0x1' is not a valid integer value"),
    invalid(u"$ 1", u"'$ 1' is not a valid integer value"),
    invalid(u"$1G", u"'$1G' is not a valid integer value"),
    invalid(u"0b101", u"'0b101' is not a valid integer value"),
    invalid(u"h10", u"'h10' is not a valid integer value")),
    nameOf);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(SpacesAndSigns, IntegerTextParse, testing::Values(
    valid(u" 7", 7),
    valid(u"   -42", -42),
    valid(u"  $10", 16),
    valid(u" +0x10", 16),
    invalid(u"", u"'' is not a valid integer value"),
    invalid(u" ", u"' ' is not a valid integer value"),
    invalid(u"  ", u"'  ' is not a valid integer value"),
    invalid(u"   ", u"'   ' is not a valid integer value"),
    invalid(u"-", u"'-' is not a valid integer value"),
    invalid(u"+", u"'+' is not a valid integer value"),
    invalid(u"  -", u"'  -' is not a valid integer value"),
    invalid(u"7 ", u"'7 ' is not a valid integer value"),
    invalid(u" 7 ", u"' 7 ' is not a valid integer value"),
    invalid(u"1 2", u"'1 2' is not a valid integer value"),
    invalid(u"- 7", u"'- 7' is not a valid integer value"),
    invalid(u"+-7", u"'+-7' is not a valid integer value"),
    invalid(u"-+7", u"'-+7' is not a valid integer value"),
    invalid(u"--7", u"'--7' is not a valid integer value"),
    invalid(u"7-", u"'7-' is not a valid integer value")),
    nameOf);
// clang-format on

// Only the single-byte characters count; the message keeps every character as it was.
// clang-format off
INSTANTIATE_TEST_SUITE_P(OtherCharacters, IntegerTextParse, testing::Values(
    invalid(u"\t7", u"'\t7' is not a valid integer value"),
    invalid(u"7\t", u"'7\t' is not a valid integer value"),
    invalid(u"\n7", u"'\n7' is not a valid integer value"),
    invalid(u"7\r", u"'7\r' is not a valid integer value"),
    invalid(u"7\0"s, u"'7\0' is not a valid integer value"s),
    invalid(u"\x7F" u"7", u"'\x7F" u"7' is not a valid integer value"),
    invalid(u"\u00A0" u"7", u"'\u00A0" u"7' is not a valid integer value"),
    invalid(u"\u3000" u"7", u"'\u3000" u"7' is not a valid integer value"),
    invalid(u"7\u3000", u"'7\u3000' is not a valid integer value"),
    invalid(u"\uFF11", u"'\uFF11' is not a valid integer value"),
    invalid(u"\uFF11\uFF12\uFF13", u"'\uFF11\uFF12\uFF13' is not a valid integer value"),
    invalid(u"1\uFF12", u"'1\uFF12' is not a valid integer value"),
    invalid(u"\uFF0D" u"7", u"'\uFF0D" u"7' is not a valid integer value"),
    invalid(u"\uFF0B" u"7", u"'\uFF0B" u"7' is not a valid integer value"),
    invalid(u"\uFF04" u"FF", u"'\uFF04" u"FF' is not a valid integer value"),
    invalid(u"0\uFF58" u"1", u"'0\uFF58" u"1' is not a valid integer value"),
    invalid(u"\u0663", u"'\u0663' is not a valid integer value"),
    invalid(u"\U0001D7D9", u"'\U0001D7D9' is not a valid integer value"),
    invalid(u"\xD800" u"7"s, u"'\xD800" u"7' is not a valid integer value"s),
    invalid(u"\u4E2D\u6587", u"'\u4E2D\u6587' is not a valid integer value"),
    invalid(u"\u5341", u"'\u5341' is not a valid integer value"),
    invalid(u"\u6578\u5B57" u"1", u"'\u6578\u5B57" u"1' is not a valid integer value")),
    nameOf);
// clang-format on

// The message is never shortened.
TEST(IntegerTextMessage, KeepsALongTextWhole) {
    // 5005 code units: spaces at both ends, digits far beyond the 32-bit range and a character
    // that is no digit. All of them must appear between the quotes, neither trimmed nor cut.
    const std::u16string text = u"  " + std::u16string(5000, u'9') + u"\u4E2D  ";
    try {
        rt::parseInteger(text);
        FAIL() << "accepted";
    } catch (const rt::EConvertError& failure) {
        EXPECT_EQ(failure.message(), u"'" + text + u"' is not a valid integer value");
    }
}

struct FormatCase {
    std::int32_t value;
    // The INT32_MIN row is the edge: its magnitude 2147483648 does not fit in int32_t, so the
    // digits cannot come from negating the value in that type.
    std::u16string text;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.value << " -> \"" << describe(c.text) << "\"";
}

class IntegerTextFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(IntegerTextFormat, WritesDecimalDigits) {
    EXPECT_EQ(rt::formatInteger(GetParam().value), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, IntegerTextFormat, testing::Values(
    FormatCase{0, u"0"},
    FormatCase{7, u"7"},
    FormatCase{-7, u"-7"},
    FormatCase{10, u"10"},
    FormatCase{-10, u"-10"},
    FormatCase{1000000000, u"1000000000"},
    FormatCase{INT32_MAX, u"2147483647"},
    FormatCase{-INT32_MAX, u"-2147483647"},
    FormatCase{INT32_MIN, u"-2147483648"}),
    [](const testing::TestParamInfo<FormatCase>& info) {return caseName(info.param.text);});
// clang-format on

// Against the C library over a random sample: decimal output and input, and hexadecimal input
// of the same 32-bit pattern with "$", "0x" and "-".
TEST(IntegerTextRandom, AgreesWithTheCLibrary) {
    // One generator serves the whole loop, so the seed decides the full sequence of samples.
    std::mt19937_64 random(testing_support::sampleSeed());
    const int samples = testing_support::scaled(200000);
    for (int i = 0; i < samples; ++i) {
        // Every magnitude: shift a random pattern right by 0-31 bits.
        const auto pattern = static_cast<std::uint32_t>(random()) >> (random() % 32);
        // About half the draws are negated in unsigned arithmetic, which wraps instead of
        // overflowing: pattern 5 becomes 0xFFFFFFFB, read as -5, and 0x80000000 stays INT32_MIN.
        const auto value = static_cast<std::int32_t>(random() % 2 != 0 ? 0u - pattern : pattern);
        // The longest texts, -2147483648 and -0xffffffff, take 11 characters and a terminator.
        char text[32];
        std::snprintf(text, sizeof text, "%d", value);
        // Copying char by char is enough, because the text is ASCII and each byte becomes one
        // UTF-16 unit.
        const std::u16string decimal(text, text + std::char_traits<char>::length(text));
        ASSERT_EQ(rt::formatInteger(value), decimal);
        ASSERT_EQ(rt::parseInteger(decimal), value) << text;
        std::snprintf(text, sizeof text, "$%X", pattern);
        // The expected value is the pattern reinterpreted, with no signed range check: $FFFFFFFF
        // must give -1. %X supplies upper-case digits here, %x lower-case ones below.
        ASSERT_EQ(rt::parseInteger(std::u16string(text, text + std::strlen(text))),
                  static_cast<std::int32_t>(pattern))
            << text;
        // The minus acts modulo 2^32: pattern 0xFFFFFFFF is written -0xffffffff and must parse as
        // 1, which is 0u - pattern.
        std::snprintf(text, sizeof text, "-0x%x", pattern);
        ASSERT_EQ(rt::parseInteger(std::u16string(text, text + std::strlen(text))),
                  static_cast<std::int32_t>(0u - pattern))
            << text;
    }
}

} // namespace
