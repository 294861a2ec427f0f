/*
 * Checks rt::realQuotient, which divides two 32-bit integers into an 80-bit extended value, down
 * to the bit pattern of the result. Fixed rows cover rounding, signed zeros and the INT32_MIN
 * cases, and a second table covers the exceptions raised for a zero divisor. Another test verifies
 * that neither results nor failures disturb the floating-point flags or rounding mode. Where long
 * double is the x87 format, edge pairs and random pairs are also compared with a division done by
 * the hardware.
 */
#include "RealQuotient.h"
#include "Exception.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using rt::Extended;
using testing_support::hexBits;

struct QuotientCase {
    const char* name;
    std::int32_t dividend;
    std::int32_t divisor;
    // Worked out by hand, 10 / 4 = 2.5 is 1.25 * 2^1: exponent field 0x3FFF + 1 = 0x4000 and
    // significand 0xA000000000000000. For 1 / 3 the pattern of A digits goes on past 64 bits with
    // more than half a unit, so the last digit is rounded up to B.
    Extended expected;
};

void PrintTo(const QuotientCase& c, std::ostream* out) {
    *out << c.dividend << " / " << c.divisor << " -> " << hexBits(c.expected);
}

class RealQuotient : public testing::TestWithParam<QuotientCase> {};

TEST_P(RealQuotient, IsTheRoundedQuotient) {
    EXPECT_EQ(rt::realQuotient(GetParam().dividend, GetParam().divisor), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, RealQuotient, testing::Values(
    QuotientCase{"TenByFour", 10, 4, Extended::fromBits(0x4000, 0xA000000000000000)},
    QuotientCase{"OneByThree", 1, 3, Extended::fromBits(0x3FFD, 0xAAAAAAAAAAAAAAAB)},
    QuotientCase{"BothNegative", -36945, -44222, Extended::fromBits(0x3FFE, 0xD5DFA6B5FB7033AF)},
    QuotientCase{"MinByMinusOneDoesNotWrap", INT32_MIN, -1, Extended::fromBits(0x401E, 0x8000000000000000)},
    QuotientCase{"MinByMin", INT32_MIN, INT32_MIN, Extended::fromBits(0x3FFF, 0x8000000000000000)},
    QuotientCase{"OneByMax", 1, INT32_MAX, Extended::fromBits(0x3FE0, 0x8000000100000002)},
    QuotientCase{"ZeroByMinusFiveIsMinusZero", 0, -5, Extended::fromBits(0x8000, 0)},
    QuotientCase{"ZeroByFive", 0, 5, Extended::fromBits(0x0000, 0)}),
    [](const testing::TestParamInfo<QuotientCase>& info) {return std::string(info.param.name);});
// clang-format on

struct FailureCase {
    const char* name;
    std::int32_t dividend;
    // Serves both as the expected kindName() and as the choice of the class that the dynamic_cast
    // checks.
    const char* kind;
    std::u16string message;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.dividend << " / 0 -> " << c.kind;
}

class RealQuotientFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(RealQuotientFailure, RaisesTheFailureOfItsKind) {
    const FailureCase& c = GetParam();
    try {
        const Extended q = rt::realQuotient(c.dividend, 0);
        // Reached only when no exception was thrown, so a quotient returned for a zero divisor
        // fails the row.
        ADD_FAILURE() << "gave " << hexBits(q);
    } catch (const rt::Exception& failure) {
        EXPECT_STREQ(failure.kindName(), c.kind);
        EXPECT_EQ(failure.message(), c.message);
        // Any kind other than EZeroDivide is checked as EInvalidOp, so a row of a third kind needs
        // a branch of its own.
        if (std::string(c.kind) == "EZeroDivide") {
            EXPECT_NE(dynamic_cast<const rt::EZeroDivide*>(&failure), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<const rt::EInvalidOp*>(&failure), nullptr);
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, RealQuotientFailure, testing::Values(
    FailureCase{"OneByZero", 1, "EZeroDivide", u"Floating point division by zero"},
    FailureCase{"MinusOneByZero", -1, "EZeroDivide", u"Floating point division by zero"},
    FailureCase{"MaxByZero", INT32_MAX, "EZeroDivide", u"Floating point division by zero"},
    FailureCase{"MinByZero", INT32_MIN, "EZeroDivide", u"Floating point division by zero"},
    FailureCase{"ZeroByZero", 0, "EInvalidOp", u"Invalid floating point operation"}),
    [](const testing::TestParamInfo<FailureCase>& info) {return std::string(info.param.name);});
// clang-format on

// Quotients and failures alike leave the floating-point state as it was: no flag raised (a
// floating-point 1/3 would raise "inexact"), the rounding mode untouched.
TEST(RealQuotientState, LeavesTheFloatingPointStateAlone) {
    // Flags are sticky and may be left over from earlier code in this thread; without clearing
    // them the later check for 0 could fail for no fault of the division.
    std::feclearexcept(FE_ALL_EXCEPT);
    const int rounding = std::fegetround();
    std::vector<Extended> results = {rt::realQuotient(1, 3), rt::realQuotient(INT32_MIN, -1),
                                     rt::realQuotient(1, INT32_MAX)};
    int failures = 0;
    // 1 / 0 and 0 / 0 take the two different failure paths, and both must leave the flags alone.
    for (const std::int32_t dividend : {1, 0}) {
        try {
            results.push_back(rt::realQuotient(dividend, 0));
        } catch (const rt::Exception&) {
            ++failures;
        }
    }
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    EXPECT_EQ(std::fegetround(), rounding);
    EXPECT_EQ(failures, 2);
    // Still the three quotients from above: neither division by zero returned a value to append.
    EXPECT_EQ(results.size(), 3u);
    // An ordinary division still works after the failures: 3.5 is 1.75 * 2^1, hence 0x4000 and
    // 0xE000000000000000.
    EXPECT_EQ(rt::realQuotient(7, 2), Extended::fromBits(0x4000, 0xE000000000000000));
}

// Bit for bit against the x87 unit: edge pairs, then a random sample of all magnitudes.
TEST(RealQuotientVersusX87, MatchesBitForBit) {
    if (!testing_support::hasX87LongDouble) {
        GTEST_SKIP() << "long double is not the x87 80-bit format here";
    }
    const auto check = [](std::int32_t a, std::int32_t b) {
        // Both integers convert to long double exactly, so the division is the only rounding.
        // volatile makes the compiler load the operands at run time, which keeps it from computing
        // the quotient itself.
        const volatile long double x = a;
        const volatile long double y = b;
        const Extended expected = testing_support::fromLongDouble(x / y);
        const Extended actual = rt::realQuotient(a, b);
        return actual == expected ? testing::AssertionSuccess()
                                  : testing::AssertionFailure()
                                        << a << " / " << b << ": " << hexBits(actual) << ", x87 "
                                        << hexBits(expected);
    };
    std::vector<std::int32_t> edges = {0, INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1};
    // Stops at k = 30 because 1 << 30 plus one still fits in 32 bits, as do the negated values.
    // Zero and some other values occur twice, which merely repeats a check.
    for (int k = 0; k < 31; ++k) {
        for (const std::int32_t v : {(1 << k) - 1, 1 << k, (1 << k) + 1}) {
            edges.push_back(v);
            edges.push_back(-v);
        }
    }
    for (const std::int32_t a : edges) {
        for (const std::int32_t b : edges) {
            // Zero divisors raise exceptions and have their own tests. Zero dividends stay in, so
            // the sign of a zero result is compared too.
            if (b != 0) {
                ASSERT_TRUE(check(a, b));
            }
        }
    }
    std::mt19937_64 random(testing_support::sampleSeed() + 5);
    const int samples = testing_support::scaled(2000000);
    for (int i = 0; i < samples; ++i) {
        // Shifting by 0-31 bits spreads the magnitudes evenly over the binary exponents.
        const auto a =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(random()) >> (random() % 32));
        const auto b =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(random()) >> (random() % 32));
        if (b != 0) {
            ASSERT_TRUE(check(a, b));
        }
    }
}

} // namespace
