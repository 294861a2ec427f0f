/*
 * Checks the text that rt::formatReal produces for 80-bit extended values, first against fixed
 * rows and then against independently computed results. The oracles are 128-bit integer division,
 * the leading 18 digits of the exact decimal expansion, and glibc's printf. For the first two,
 * readBack takes the printed text apart, expectedFrom derives the two neighbouring 15-digit
 * results from 18 exact digits, and agrees accepts the nearer one, or either of them when the tail
 * lies close to halfway. The glibc fixture compares whole strings instead and leaves the
 * near-halfway values out. The process-wide decimal separator is shared state: one test changes it
 * and puts it back, and the others pass their separator explicitly, so they do not depend on it.
 */
#include "RealOutput.h"
#include "ExactDecimal.h"
#include "Extended.h"
#include "RealQuotient.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

namespace {

using rt::Extended;
using testing_support::describe;
using testing_support::hexBits;

Extended quotient(std::int32_t a, std::int32_t b) {
    return rt::realQuotient(a, b);
}
// The 64-bit significand of the format holds a uint64 without rounding, so integer rows reach
// formatReal exactly. A quotient of two such values gives fractions: 3999999999999997 / 4 is
// exactly 999999999999999.25.
Extended integer(std::uint64_t value) {
    return Extended::fromUint64(value);
}
// Takes the raw fields, with the sign in bit 15 of signExponent and the biased exponent below it.
// Rows can therefore hold patterns that arithmetic would not deliver, such as 0x3FFF with
// significand 0x4000000000000000, an unnormal 0.5.
Extended bits(std::uint16_t signExponent, std::uint64_t significand) {
    return Extended::fromBits(signExponent, significand);
}

struct OutputCase {
    const char* name;
    Extended value;
    std::u16string text;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of OutputCase. Without it a failing row would be shown as a dump of its bytes.
void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name << " (" << hexBits(c.value) << ") -> \"" << describe(c.text) << "\"";
}

// The result becomes part of the test's name, so row names must be unique within their suite and
// made of letters, digits and underscores.
std::string nameOf(const testing::TestParamInfo<OutputCase>& info) {
    return info.param.name;
}

class RealOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(RealOutput, PrintsExactly) {
    // The separator is passed explicitly, which keeps these rows independent of the process-wide
    // setting.
    EXPECT_EQ(rt::formatReal(GetParam().value, u'.'), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Quotients, RealOutput, testing::Values(
    OutputCase{"Minus36945ByMinus44222", quotient(-36945, -44222), u"0.835443896702999"},
    OutputCase{"OneBy4194304Halfway", quotient(1, 4194304), u"2.38418579101563E-7"},
    OutputCase{"OneByInt32Max", quotient(1, INT32_MAX), u"4.6566128752458E-10"},
    OutputCase{"MinusOneByInt32Min", quotient(-1, INT32_MIN), u"4.65661287307739E-10"},
    OutputCase{"OneByInt32Min", quotient(1, INT32_MIN), u"-4.65661287307739E-10"},
    OutputCase{"Int32MinByMinusOne", quotient(INT32_MIN, -1), u"2147483648"},
    OutputCase{"Int32MaxByOne", quotient(INT32_MAX, 1), u"2147483647"},
    OutputCase{"TenByFour", quotient(10, 4), u"2.5"},
    OutputCase{"OneByThree", quotient(1, 3), u"0.333333333333333"},
    OutputCase{"TwoByThree", quotient(2, 3), u"0.666666666666667"},
    OutputCase{"MinusOneBySeven", quotient(-1, 7), u"-0.142857142857143"},
    OutputCase{"TwentyTwoBySeven", quotient(22, 7), u"3.14285714285714"},
    OutputCase{"MinusSevenByTwo", quotient(-7, 2), u"-3.5"},
    OutputCase{"TwelveByTwo", quotient(12, 2), u"6"},
    OutputCase{"ThousandByOne", quotient(1000, 1), u"1000"},
    OutputCase{"ZeroByFive", quotient(0, 5), u"0"},
    OutputCase{"ZeroByMinusFive", quotient(0, -5), u"0"}),
    nameOf);
// clang-format on

// The 16th digit of the 18 alone decides, and the 18 digits are themselves rounded: these print
// a last digit one above the correctly rounded quotient (...280, ...994).
// clang-format off
INSTANTIATE_TEST_SUITE_P(DoubleRounding, RealOutput, testing::Values(
    OutputCase{"Q90113By30082", quotient(90113, 30082), u"2.99557875141281"},
    OutputCase{"Q904By909", quotient(904, 909), u"0.994499449944995"},
    OutputCase{"Q995By1027", quotient(995, 1027), u"0.968841285296982"},
    OutputCase{"TenthOfD499AndAHalfRoundsToEven", integer(12345678901234549950u), u"1.23456789012346E19"}),
    nameOf);
// clang-format on

// Fixed notation for -3 <= P <= 15, decided after rounding, from both sides of each end.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Layout, RealOutput, testing::Values(
    OutputCase{"Half", quotient(1, 2), u"0.5"},
    OutputCase{"OneBy1024", quotient(1, 1024), u"0.0009765625"},
    OutputCase{"TenThousandth", quotient(1, 10000), u"0.0001"},
    OutputCase{"Q12345By10To8", quotient(12345, 100000000), u"0.00012345"},
    OutputCase{"HundredThousandth", quotient(1, 100000), u"1E-5"},
    OutputCase{"Q99999By10To9", quotient(99999, 1000000000), u"9.9999E-5"},
    OutputCase{"Billionth", quotient(1, 1000000000), u"1E-9"},
    OutputCase{"BelowTenThousandthStaysScientific", bits(0x3FF1, 0xD1B71758E21941C1), u"9.99999999999999E-5"},
    OutputCase{"BelowTenThousandthRoundsToFixed", bits(0x3FF1, 0xD1B71758E2194D8F), u"0.0001"},
    OutputCase{"TenTo14", integer(100000000000000u), u"100000000000000"},
    OutputCase{"FifteenDigits", integer(123456789012345u), u"123456789012345"},
    OutputCase{"TenTo15MinusOne", integer(999999999999999u), u"999999999999999"},
    OutputCase{"TenTo15MinusAQuarter", integer(3999999999999997u) / integer(4), u"999999999999999"},
    OutputCase{"TenTo15MinusAHalfRoundsToScientific", integer(1999999999999999u) / integer(2), u"1E15"},
    OutputCase{"TenTo15", integer(1000000000000000u), u"1E15"},
    OutputCase{"TenTo15PlusOne", integer(1000000000000001u), u"1E15"},
    OutputCase{"TenTo16", integer(10000000000000000u), u"1E16"},
    OutputCase{"LargestUint64", integer(UINT64_MAX), u"1.84467440737096E19"}),
    nameOf);
// clang-format on

// Rounding on the 16th digit: 4 stays, 5 rounds up, a carry out of the first digit leaves "1".
// clang-format off
INSTANTIATE_TEST_SUITE_P(Rounding, RealOutput, testing::Values(
    OutputCase{"SixteenthDigit4", integer(1234567890123454u), u"1.23456789012345E15"},
    OutputCase{"SixteenthDigit5", integer(1234567890123455u), u"1.23456789012346E15"},
    OutputCase{"SixteenthDigit4AfterZeros", integer(1000000000000004u), u"1E15"},
    OutputCase{"SixteenthDigit5AfterZeros", integer(1000000000000005u), u"1.00000000000001E15"},
    OutputCase{"NinesStay", integer(9999999999999994u), u"9.99999999999999E15"},
    OutputCase{"NinesCarry", integer(9999999999999995u), u"1E16"},
    OutputCase{"EighteenDigits", integer(123456789012345678u), u"1.23456789012346E17"}),
    nameOf);
// clang-format on

// The whole range, every kind of pattern.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Range, RealOutput, testing::Values(
    OutputCase{"TwoToMinus681EstimateOneTooLarge", bits(0x3D56, 0x8000000000000000), u"9.96719495109757E-206"},
    OutputCase{"SmallestDenormal", bits(0x0000, 1), u"3.64519953188247E-4951"},
    OutputCase{"LargestDenormal", bits(0x0000, 0x7FFFFFFFFFFFFFFF), u"3.36210314311209E-4932"},
    OutputCase{"SmallestNormal", bits(0x0001, 0x8000000000000000), u"3.36210314311209E-4932"},
    OutputCase{"PseudoDenormal", bits(0x0000, 0x8000000000000000), u"3.36210314311209E-4932"},
    OutputCase{"Largest", bits(0x7FFE, 0xFFFFFFFFFFFFFFFF), u"1.18973149535723E4932"},
    OutputCase{"MinusLargest", bits(0xFFFE, 0xFFFFFFFFFFFFFFFF), u"-1.18973149535723E4932"},
    OutputCase{"UnnormalHalf", bits(0x3FFF, 0x4000000000000000), u"0.5"},
    OutputCase{"MinusZero", bits(0x8000, 0), u"0"},
    OutputCase{"PseudoZero", bits(0x1234, 0), u"0"},
    OutputCase{"Infinity", bits(0x7FFF, 0x8000000000000000), u"INF"},
    OutputCase{"MinusInfinity", bits(0xFFFF, 0x8000000000000000), u"-INF"},
    OutputCase{"PseudoInfinity", bits(0x7FFF, 0), u"INF"},
    OutputCase{"QuietNaN", bits(0x7FFF, 0xC000000000000000), u"NAN"},
    OutputCase{"DefaultNaN", bits(0xFFFF, 0xC000000000000000), u"NAN"},
    OutputCase{"SignallingNaN", bits(0x7FFF, 0x8000000000000001), u"NAN"},
    OutputCase{"PseudoNaN", bits(0x7FFF, 0x4000000000000000), u"NAN"}),
    nameOf);
// clang-format on

struct SeparatorCase {
    const char* name;
    Extended value;
    char16_t separator;
    std::u16string text;
};

void PrintTo(const SeparatorCase& c, std::ostream* out) {
    *out << c.name << " -> \"" << describe(c.text) << "\"";
}

class RealOutputSeparator : public testing::TestWithParam<SeparatorCase> {};

// Rows whose text has no fraction, such as 2147483648 and 1E-5, show that the separator appears
// only between digits and is left out when nothing follows it.
TEST_P(RealOutputSeparator, WritesTheGivenSeparator) {
    EXPECT_EQ(rt::formatReal(GetParam().value, GetParam().separator), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, RealOutputSeparator, testing::Values(
    SeparatorCase{"TenByFour", quotient(10, 4), u',', u"2,5"},
    SeparatorCase{"MinusSevenByTwo", quotient(-7, 2), u',', u"-3,5"},
    SeparatorCase{"TenThousandth", quotient(1, 10000), u',', u"0,0001"},
    SeparatorCase{"Scientific", quotient(-1, INT32_MIN), u',', u"4,65661287307739E-10"},
    SeparatorCase{"ScientificOneDigit", quotient(1, 100000), u',', u"1E-5"},
    SeparatorCase{"Integer", quotient(INT32_MIN, -1), u',', u"2147483648"},
    SeparatorCase{"ArabicSeparator", quotient(10, 4), u'\u066B', u"2\u066B" u"5"}),
    [](const testing::TestParamInfo<SeparatorCase>& info) {return std::string(info.param.name);});
// clang-format on

TEST(RealOutputProcessSeparator, IsAPointUntilSetAndThenUsed) {
    // Holds only while no earlier test in the process has left another separator set.
    EXPECT_EQ(rt::decimalSeparator(), u'.');
    EXPECT_EQ(rt::formatReal(quotient(10, 4)), u"2.5");
    // The checks that follow are EXPECT, not ASSERT: a failure does not leave the test early, so
    // the reset below is still reached.
    rt::setDecimalSeparator(u',');
    EXPECT_EQ(rt::decimalSeparator(), u',');
    EXPECT_EQ(rt::formatReal(quotient(10, 4)), u"2,5");
    // An explicit argument wins over the process-wide separator, which is still a comma here.
    EXPECT_EQ(rt::formatReal(quotient(10, 4), u'.'), u"2.5");
    // Put back for the tests that run later in the same process, and for this test itself when it
    // is repeated.
    rt::setDecimalSeparator(u'.');
    EXPECT_EQ(rt::formatReal(quotient(10, 4)), u"2.5");
}

// ---- Oracles ----

// A real output taken apart again: the significant digits and the exponent P of 0.d1d2... * 10^P.
struct ReadBack {
    bool negative = false;
    // Holds no leading or trailing zeros, so equal values give equal strings whatever their
    // layout: 2.5 gives "25" and 1000 gives "1".
    std::string digits;
    // P, not the printed exponent: 2.5 has P = 1, 0.5 has P = 0, 0.0001 has P = -3 and 1E15 has P
    // = 16.
    int exponent = 0;
};

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Reads an output of the general format with separator '.', checking its form on the way:
// no first digit 0, no trailing zero after the separator, fixed or scientific by P.
std::optional<ReadBack> readBack(std::u16string_view text) {
    ReadBack r;
    std::size_t i = 0;
    if (i < text.size() && text[i] == u'-') {
        r.negative = true;
        ++i;
    }
    const std::size_t e = text.find(u'E');
    // The second argument of substr is a length, hence e - i. For "-3.5" there is no E, i is 1 and
    // the mantissa is "3.5"; for "1E-5" it is "1".
    const std::u16string_view mantissa = text.substr(i, e == text.npos ? text.npos : e - i);
    const std::size_t point = mantissa.find(u'.');
    // Without a point the position is npos, and substr then yields the whole mantissa.
    const std::u16string_view whole = mantissa.substr(0, point);
    const std::u16string_view fraction =
        point == mantissa.npos ? std::u16string_view() : mantissa.substr(point + 1);
    // Rejects an empty text, a lone "-", ".5" and "1.": a separator needs digits on both sides.
    if (whole.empty() || (point != mantissa.npos && fraction.empty())) {
        return std::nullopt;
    }
    // INF and NAN fail here on their first letter, so callers must deal with those texts before
    // calling.
    for (const std::u16string_view part : {whole, fraction}) {
        for (const char16_t c : part) {
            if (!isDigit(c)) {
                return std::nullopt;
            }
        }
    }
    if (!fraction.empty() && fraction.back() == u'0') {
        return std::nullopt;
    }
    if (e != text.npos) {
        std::u16string_view exponent = text.substr(e + 1);
        const bool negativeExponent = !exponent.empty() && exponent[0] == u'-';
        if (negativeExponent) {
            exponent.remove_prefix(1);
        }
        // Scientific form needs a single digit from 1 to 9 before the point and an exponent
        // without padding zeros. Four exponent digits cover the range of the format, down to
        // E-4951, and keep the sum below within an int.
        if (whole.size() != 1 || whole[0] == u'0' || exponent.empty() || exponent.size() > 4 ||
            (exponent[0] == u'0' && exponent.size() > 1)) {
            return std::nullopt;
        }
        int value = 0;
        for (const char16_t c : exponent) {
            // A plus sign is not a digit either, so "1E+15" is malformed here.
            if (!isDigit(c)) {
                return std::nullopt;
            }
            value = value * 10 + (c - u'0');
        }
        // d.ddd * 10^x equals 0.dddd * 10^(x + 1), hence the added one. 1E-5 gives P = -4 and 1E15
        // gives P = 16, the nearest values on either side of the fixed range.
        r.exponent = (negativeExponent ? -value : value) + 1;
        if (r.exponent >= -3 && r.exponent <= 15) {
            return std::nullopt; // fixed notation was due
        }
        r.digits.assign(whole.begin(), whole.end());
    } else if (whole == u"0") {
        // Below one, each zero right after the point lowers P by one: 0.0001 has three zeros and P
        // = -3. A fourth zero would call for scientific notation.
        std::size_t zeros = 0;
        while (zeros < fraction.size() && fraction[zeros] == u'0') {
            ++zeros;
        }
        // The second condition catches a bare "0", whose fraction is empty. A zero therefore has
        // no read-back form, and callers must filter zeros out first.
        if (zeros > 3 || zeros == fraction.size()) {
            return std::nullopt;
        }
        r.exponent = -static_cast<int>(zeros);
        r.digits.assign(fraction.begin() + static_cast<std::ptrdiff_t>(zeros), fraction.end());
        return r;
    } else {
        // Fixed notation ends at P = 15, so at most 15 digits may stand before the point, and the
        // first of them must not be 0.
        if (whole[0] == u'0' || whole.size() > 15) {
            return std::nullopt;
        }
        // The number of integer digits is P itself: 2147483648 has P = 10.
        r.exponent = static_cast<int>(whole.size());
        r.digits.assign(whole.begin(), whole.end());
    }
    r.digits.append(fraction.begin(), fraction.end());
    // Zeros that belong to an integer are dropped too, 1000 becoming "1" with P = 4. This is the
    // same form that trimmed gives the expected digits; without it equal values would compare as
    // different.
    while (r.digits.size() > 1 && r.digits.back() == '0') {
        r.digits.pop_back();
    }
    if (r.digits.size() > 15) {
        return std::nullopt;
    }
    return r;
}

// The 15-digit roundings of the exact value whose leading 18 digits (floored) are `digits`.
struct Expected {
    std::string down; // leading 15 digits, trailing zeros dropped
    // Same meaning as ReadBack::exponent, so the two can be compared directly.
    int downExponent;
    std::string up; // leading 15 digits raised by one
    // Differs from downExponent only when raising the last digit carries out of the first one.
    int upExponent;
    bool roundsUp;  // a single correct rounding, half away from zero
    bool ambiguous; // too near halfway for the errors of the scaling to be excluded
};

// Brings a digit string into the form ReadBack::digits has. The length check keeps one digit, so a
// value of 0 would stay "0" and not become empty.
std::string trimmed(std::uint64_t value) {
    std::string text = std::to_string(value);
    while (text.size() > 1 && text.back() == '0') {
        text.pop_back();
    }
    return text;
}

// The scaling errs by less than 1.5 in the 18th digit (three rounded factors, the rounded
// product, the integer rounding and the tenth), so within 3 of halfway either result is sound.
Expected expectedFrom(std::uint64_t digits, int exponent) {
    // Splits the 18 digits into the 15 that are printed and the three that decide. 90113 / 30082
    // gives 299557875141280 and 499: down is "29955787514128", up is "299557875141281", a single
    // rounding goes down, and the case counts as ambiguous.
    const std::uint64_t leading = digits / 1000;
    const std::uint64_t rest = digits % 1000;
    // The digits are floored, so a rest of 502 stands for anything from 502 up to just below 503.
    // The bounds 497 and 502 thus reach three units to both sides of 500.
    Expected e{trimmed(leading), exponent, {}, exponent, rest >= 500, rest >= 497 && rest <= 502};
    // 999999999999999 plus one has 16 digits, so the digits become "1" and P rises. For
    // 9999999999999995 the exponent goes from 16 to 17, which prints as 1E16.
    if (leading + 1 == 1'000'000'000'000'000u) {
        e.up = "1";
        e.upExponent = exponent + 1;
    } else {
        e.up = trimmed(leading + 1);
    }
    return e;
}

// Returns an AssertionResult so that ASSERT_TRUE can show why a text was refused. The sign is
// judged apart from the digits because Expected describes a magnitude.
testing::AssertionResult agrees(std::u16string_view text, bool negative, const Expected& e) {
    const std::optional<ReadBack> r = readBack(text);
    if (!r) {
        return testing::AssertionFailure() << "malformed \"" << describe(text) << "\"";
    }
    if (r->negative != negative) {
        return testing::AssertionFailure() << "wrong sign: \"" << describe(text) << "\"";
    }
    // Digits alone do not suffice: 1E15 and 1E16 both read back as "1" and differ only in P.
    const bool isDown = r->digits == e.down && r->exponent == e.downExponent;
    const bool isUp = r->digits == e.up && r->exponent == e.upExponent;
    if (e.ambiguous ? (isDown || isUp) : (e.roundsUp ? isUp : isDown)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "\"" << describe(text) << "\", expected digits " << (e.roundsUp ? e.up : e.down)
           << " with P = " << (e.roundsUp ? e.upExponent : e.downExponent)
           << (e.ambiguous ? " or its neighbour" : "");
}

// floor(|a / b| * 10^(18 - P)) and P, from 128-bit integers alone.
Expected exactQuotient(std::int32_t a, std::int32_t b) {
    using u128 = unsigned __int128;
    // Negating in unsigned arithmetic gives INT32_MIN its magnitude 2147483648, whereas -a would
    // overflow. Neither argument may be zero: b is the divisor, and a zero dividend never reaches
    // 18 digits.
    const u128 n = a < 0 ? 0u - static_cast<std::uint32_t>(a) : static_cast<std::uint32_t>(a);
    const u128 d = b < 0 ? 0u - static_cast<std::uint32_t>(b) : static_cast<std::uint32_t>(b);
    u128 power = 1;
    // Just one power of ten scales a quotient into the 18-digit range. The largest, 2^31, needs s
    // = 8 and the smallest, 2^-31, needs s = 27. The product stays below 2^31 * 10^28, about
    // 2.1E37, which fits in 128 bits.
    for (int s = 0; s <= 28; ++s, power *= 10) {
        const u128 digits = n * power / d;
        if (digits >= 100'000'000'000'000'000u && digits < 1'000'000'000'000'000'000u) {
            // For 10 / 4 the loop stops at s = 17 with 250000000000000000, so P = 1, as 0.25 *
            // 10^1 requires.
            return expectedFrom(static_cast<std::uint64_t>(digits), 18 - s);
        }
    }
    ADD_FAILURE() << a << " / " << b << " out of reach";
    return {};
}

// A random sample of quotients of every magnitude against the exact rational quotient.
TEST(RealOutputVersusExactQuotients, RoundsCorrectlyAwayFromHalfway) {
    // The number added to the seed differs from test to test in this program part, so the tests
    // draw different sequences from one common seed.
    std::mt19937_64 random(testing_support::sampleSeed() + 10);
    const int samples = testing_support::scaled(500000);
    int ambiguous = 0;
    int differing = 0;
    for (int i = 0; i < samples; ++i) {
        // Shifting by 0 to 31 bits spreads the magnitudes over the powers of two; unshifted draws
        // would nearly all be large. A negative operand arises only from a shift of 0, which keeps
        // the top bit.
        const auto a =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(random()) >> (random() % 32));
        const auto b =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(random()) >> (random() % 32));
        // A zero divisor raises an exception, and a zero dividend has no leading digits for
        // exactQuotient to find.
        if (a == 0 || b == 0) {
            continue;
        }
        const Expected e = exactQuotient(a, b);
        const std::u16string text = rt::formatReal(rt::realQuotient(a, b), u'.');
        ASSERT_TRUE(agrees(text, (a < 0) != (b < 0), e)) << a << " / " << b;
        ambiguous += e.ambiguous ? 1 : 0;
        if (e.ambiguous) {
            // Dereferencing is valid because the assertion above has passed, which means that
            // readBack accepted this text.
            const bool roundedUp = readBack(text)->digits == e.up;
            differing += roundedUp != e.roundsUp ? 1 : 0;
        }
    }
    std::printf("%d near halfway, %d of them unlike a single rounding\n", ambiguous, differing);
    // Six of the 1000 possible three-digit tails count as ambiguous, about 0.6 % if tails are
    // spread evenly. The 2 % limit leaves room for chance but notices a margin widened too far.
    EXPECT_LT(ambiguous, samples / 50) << "the margin would leave too little checked";
}

TEST(RealOutputVersusExactQuotients, DoubleRoundingCasesDifferFromASingleRounding) {
    // The same pairs as in the DoubleRounding rows. The oracle must call them ambiguous with a
    // single rounding going down, while formatReal prints the upper neighbour; this shows that the
    // tolerance in agrees is really needed.
    for (const auto& [a, b] : {std::pair{90113, 30082}, {904, 909}, {995, 1027}}) {
        const Expected e = exactQuotient(a, b);
        EXPECT_FALSE(e.roundsUp) << a << " / " << b;
        EXPECT_TRUE(e.ambiguous) << a << " / " << b;
        EXPECT_EQ(readBack(rt::formatReal(rt::realQuotient(a, b), u'.'))->digits, e.up);
    }
}

// Random patterns over all exponents, and the edges of the range, against the exact decimal
// expansion of each value.
TEST(RealOutputVersusExactDecimal, WholeRange) {
    std::vector<Extended> values = {bits(0x0000, 1),
                                    bits(0x0000, 0x7FFFFFFFFFFFFFFF),
                                    bits(0x0000, 0x8000000000000000),
                                    bits(0x0001, 1ull << 63),
                                    bits(0x7FFE, UINT64_MAX),
                                    bits(0x3D56, 1ull << 63),
                                    bits(0x3FFF, 0x4000000000000000)};
    // Powers of two where the exponent estimate is one too large or one too small, and their
    // neighbours below the next power.
    for (int e = -16445; e <= 16383; ++e) {
        // 19728 / 65536 is about 0.3010254, slightly less than log10(2), so the two floors part at
        // some exponents. At e = -681 the products are about -204.998 and -205.001, with floors
        // -205 and -206.
        const bool estimateOff =
            std::floor(e * 19728 / 65536.0) != std::floor(e * 0.30102999566398120);
        // Of the exponents where the floors agree, only multiples of 61 are kept: 61 is prime, so
        // it divides e * e just when it divides e. This thins the sample but still spans the
        // range.
        if (!estimateOff && (e * e) % 61 != 0) {
            continue;
        }
        const int biased = e + 16383;
        // Normal powers of two have just the top significand bit set. Below them the exponent
        // field is 0 and the significand counts units of 2^-16445, so the shift is e + 16445,
        // which equals biased + 62: e = -16445 gives 1, e = -16383 gives 2^62.
        values.push_back(biased >= 1 ? bits(static_cast<std::uint16_t>(biased), 1ull << 63)
                                     : bits(0, 1ull << (biased + 62)));
        if (biased >= 1) {
            // A significand of all ones is the last value before the next power of two.
            values.push_back(bits(static_cast<std::uint16_t>(biased), UINT64_MAX));
        }
    }
    std::mt19937_64 random(testing_support::sampleSeed() + 11);
    const int samples = testing_support::scaled(3000);
    for (int i = 0; i < samples; ++i) {
        // Any finite pattern, unnormals included.
        Extended x = testing_support::randomFinite(random);
        // Moving the significand right without adjusting the exponent clears its top bit, which is
        // how unnormals get into the sample. The shift may also leave zero, which the loop below
        // passes over.
        if (random() % 8 == 0) {
            x = bits(x.signExponent(), x.significand() >> (random() % 64));
        }
        values.push_back(x);
    }
    for (const Extended& x : values) {
        // Zero prints as "0", which readBack rejects.
        if (x.isZero()) {
            continue;
        }
        const exact::LeadingDigits d = exact::leadingDigits(x);
        const std::u16string text = rt::formatReal(x, u'.');
        ASSERT_TRUE(agrees(text, x.isNegative(), expectedFrom(d.digits, d.exponent))) << hexBits(x);
    }
}

// Any 80-bit pattern prints without failing, in the general format, never with a first digit 0.
TEST(RealOutputRobustness, AnyPatternPrintsWellFormed) {
    std::mt19937_64 random(testing_support::sampleSeed() + 12);
    const int samples = testing_support::scaled(1000000);
    for (int i = 0; i < samples; ++i) {
        const auto signExponent = static_cast<std::uint16_t>(random());
        std::uint64_t significand = random();
        // About a quarter of the patterns get a shorter significand, so that unnormals, small
        // denormals and zeros turn up far more often than in plain random bits.
        significand >>= random() % 4 == 0 ? random() % 64 : 0;
        const Extended x = bits(signExponent, significand);
        const std::u16string text = rt::formatReal(x, u'.');
        // The special values have to be sorted out before readBack, which accepts none of their
        // texts. NaN and zero print without a sign whatever their sign bit, while infinity keeps
        // it.
        if (x.isNaN()) {
            ASSERT_EQ(text, u"NAN");
        } else if (x.isInfinity()) {
            ASSERT_EQ(text, x.isNegative() ? u"-INF" : u"INF");
        } else if (x.isZero()) {
            ASSERT_EQ(text, u"0");
        } else {
            const std::optional<ReadBack> r = readBack(text);
            ASSERT_TRUE(r) << hexBits(x) << " -> \"" << describe(text) << "\"";
            ASSERT_NE(r->digits[0], '0') << hexBits(x);
            ASSERT_EQ(r->negative, x.isNegative()) << hexBits(x);
        }
    }
}

// glibc prints the exact value correctly rounded to 15 digits (ties to even), in the same
// layout but for the exponent's form ("e-07", "e+15"). The two must agree wherever the digits
// after the 15th are not within the scaling error of halfway; near halfway they may differ.
class RealOutputVersusGlibc : public testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so the long double conversions below
    // are not reached on other formats.
    void SetUp() override {
        if (!testing_support::hasX87LongDouble) {
            GTEST_SKIP() << "long double is not the x87 80-bit format here";
        }
    }

    // "%.15Lg" rewritten with our exponent form.
    static std::u16string glibcText(long double x) {
        // %Lg with precision 15 uses fixed notation for printed exponents from -4 to 14, which is
        // the same as P from -3 to 15, and drops trailing zeros as well. Only the exponent needs
        // rewriting.
        char text[64];
        std::snprintf(text, sizeof text, "%.15Lg", x);
        std::string s(text);
        const std::size_t e = s.find('e');
        if (e != std::string::npos) {
            // Going through an int removes the plus sign and the padding: "e-07" becomes "E-7" and
            // "e+15" becomes "E15".
            const int exponent = std::atoi(s.c_str() + e + 1);
            s = s.substr(0, e) + "E" + std::to_string(exponent);
        }
        return std::u16string(s.begin(), s.end());
    }

    // Whether the exact digits after the 15th are within 3 units of the 18th digit of halfway.
    static bool nearHalfway(long double x) {
        char text[64];
        // The value must be finite, since the loop below runs until it meets the 'e' of the
        // exponent.
        std::snprintf(text, sizeof text, "%.21Le", x); // 22 significant digits
        std::string digits;
        for (const char* p = text; *p != 'e'; ++p) {
            if (*p >= '0' && *p <= '9') {
                digits += *p;
            }
        }
        // Seven digits put halfway at 5000000. The 18th significant digit is worth 10000 here, so
        // three of its units are the 30000 allowed on either side. For 1 / 4194304 the tail is
        // exactly 5000000.
        const long tail = std::stol(digits.substr(15, 7)); // digits 16 to 22
        return tail >= 4970000 && tail <= 5030000;
    }

    // ASSERT_EQ returns from this function alone, not from the test that called it, which is why
    // the calling loops also look at HasFatalFailure().
    void compare(const Extended& x) {
        const long double value = testing_support::toLongDouble(x);
        ++compared_;
        if (nearHalfway(value)) {
            ++skipped_;
            return;
        }
        ASSERT_EQ(rt::formatReal(x, u'.'), glibcText(value)) << hexBits(x);
    }

    // GoogleTest builds a new fixture object for each test, so both counts start at zero and
    // belong to one test.
    int compared_ = 0;
    int skipped_ = 0;
};

TEST_F(RealOutputVersusGlibc, Quotients) {
    std::mt19937_64 random(testing_support::sampleSeed() + 13);
    const int samples = testing_support::scaled(200000);
    for (int i = 0; i < samples && !HasFatalFailure(); ++i) {
        const auto a =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(random()) >> (random() % 32));
        const auto b =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(random()) >> (random() % 32));
        // A zero dividend is left out as well: 0 / -5 gives minus zero, which glibc prints as "-0"
        // and formatReal as "0".
        if (a != 0 && b != 0) {
            compare(rt::realQuotient(a, b));
        }
    }
    std::printf("%d compared, %d near halfway left out\n", compared_, skipped_);
    // The window covers about 0.6 % of evenly spread tails. Passing 2 % would mean that too many
    // values escape the comparison.
    EXPECT_LT(skipped_, compared_ / 50);
}

TEST_F(RealOutputVersusGlibc, WholeRange) {
    std::mt19937_64 random(testing_support::sampleSeed() + 14);
    const int samples = testing_support::scaled(50000);
    for (int i = 0; i < samples && !HasFatalFailure(); ++i) {
        const Extended x = testing_support::randomFinite(random);
        // Keeps minus zero away from the comparison, where the two texts differ by the sign.
        if (!x.isZero()) {
            compare(x);
        }
    }
    std::printf("%d compared, %d near halfway left out\n", compared_, skipped_);
    EXPECT_LT(skipped_, compared_ / 50);
}

TEST_F(RealOutputVersusGlibc, DiffersOnlyNearHalfway) {
    // Exactly halfway: glibc rounds to even, the 16th-digit rule away from zero.
    EXPECT_EQ(glibcText(testing_support::toLongDouble(quotient(1, 4194304))),
              u"2.38418579101562E-7");
    EXPECT_TRUE(nearHalfway(testing_support::toLongDouble(quotient(1, 4194304))));
    // One digit shorter than the other results because the 15th digit is 0 and %Lg drops it.
    EXPECT_EQ(glibcText(testing_support::toLongDouble(quotient(90113, 30082))), u"2.9955787514128");
    EXPECT_TRUE(nearHalfway(testing_support::toLongDouble(quotient(90113, 30082))));
}

} // namespace
