/*
 * Checks the arithmetic, widening, binary exponents and decimal scaling of rt::Extended against
 * results obtained by other means. Fixed rows of bit patterns cover special values and rounding
 * edges, nearestPowerOfTen recomputes the power tables with big integers, and random operands go
 * through the same operation on long double where that is the x87 format. Each random test seeds
 * its own generator with the shared sample seed plus a different offset, and stops at its first
 * mismatch with the input printed.
 */
#include "Extended.h"
#include "ExactDecimal.h"
#include "PowersOfTen.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace {

using rt::Extended;
using testing_support::hexBits;

// The top bit of the significand is the explicit integer bit, set in a normal number. For a
// nonzero exponent field the magnitude is significand * 2^(exponent - 16383 - 63).
Extended bits(std::uint16_t signExponent, std::uint64_t significand) {
    return Extended::fromBits(signExponent, significand);
}
Extended integer(std::int32_t value) {
    return Extended::fromInt32(value);
}

enum class Operation { Multiply, Divide, RoundToInteger };

// A row: the operation, its operands as bit patterns, and the bits of the result.
struct ArithmeticCase {
    // Becomes the suffix of the test name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    Operation operation;
    Extended a;
    // Left at {} by the RoundToInteger rows, which neither use nor print it.
    Extended b;
    // Rounded to nearest, ties to even. 1 / 3 repeats the bits 10, and the part cut off starts
    // with a 1, so the last digit A becomes B. In denormal steps, (2^63 - 1) * (1 + 2^-63) is 2^63
    // - 2^-63, which rounds up to the smallest normal. Rounding 2^63 - 1/2 to an integer is a tie
    // that goes to the even 2^63 and so moves to the next exponent.
    Extended expected;
};

void PrintTo(const ArithmeticCase& c, std::ostream* out) {
    // Indexed by the enum value, so the order must follow Operation.
    static const char* const names[] = {" * ", " / ", " rounded"};
    *out << hexBits(c.a) << names[static_cast<int>(c.operation)];
    if (c.operation != Operation::RoundToInteger) {
        *out << hexBits(c.b);
    }
    *out << " -> " << hexBits(c.expected);
}

class ExtendedArithmetic : public testing::TestWithParam<ArithmeticCase> {};

// The NaN rows need an == that holds for equal bit patterns, unlike floating-point comparison,
// where NaN differs from itself. Likewise, only a comparison of bits tells minus zero from zero.
TEST_P(ExtendedArithmetic, GivesTheseBits) {
    const ArithmeticCase& c = GetParam();
    switch (c.operation) {
    case Operation::Multiply:
        EXPECT_EQ(c.a * c.b, c.expected);
        break;
    case Operation::Divide:
        EXPECT_EQ(c.a / c.b, c.expected);
        break;
    case Operation::RoundToInteger:
        EXPECT_EQ(c.a.roundedToInteger(), c.expected);
        break;
    }
}

constexpr Operation times = Operation::Multiply;
constexpr Operation over = Operation::Divide;
constexpr Operation rounded = Operation::RoundToInteger;
const Extended one = bits(0x3FFF, 0x8000000000000000);
const Extended two = bits(0x4000, 0x8000000000000000);
const Extended zero = bits(0x0000, 0);
const Extended infinity = bits(0x7FFF, 0x8000000000000000);
const Extended minusInfinity = bits(0xFFFF, 0x8000000000000000);
// The x87 default NaN: sign and quiet bit set, no payload. Invalid operations such as zero over
// zero must yield it, while a NaN operand keeps its own sign and payload.
const Extended defaultNaN = bits(0xFFFF, 0xC000000000000000);

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, ExtendedArithmetic, testing::Values(
    ArithmeticCase{"OneThird",                   over, integer(1), integer(3), bits(0x3FFD, 0xAAAAAAAAAAAAAAAB)},
    ArithmeticCase{"TwoThirds",                  over, integer(2), integer(3), bits(0x3FFE, 0xAAAAAAAAAAAAAAAB)},
    ArithmeticCase{"MinusOneTenth",              over, integer(-1), integer(10), bits(0xBFFB, 0xCCCCCCCCCCCCCCCD)},
    ArithmeticCase{"SquareBelowOne",             times, bits(0x3FFE, UINT64_MAX), bits(0x3FFE, UINT64_MAX), bits(0x3FFE, 0xFFFFFFFFFFFFFFFE)},
    ArithmeticCase{"HalfOfSmallestNormal",       over, bits(0x0001, 1ull << 63), two, bits(0x0000, 0x4000000000000000)},
    ArithmeticCase{"HalfStepTiesToZero",         over, bits(0x0000, 1), two, zero},
    ArithmeticCase{"ThreeHalfStepsTieToEven",    over, bits(0x0000, 3), two, bits(0x0000, 2)},
    ArithmeticCase{"DenormalRoundsUpToNormal",   times, bits(0x0000, UINT64_MAX >> 1), bits(0x3FFF, 0x8000000000000001), bits(0x0001, 0x8000000000000000)},
    ArithmeticCase{"UnderflowKeepsSign",         over, bits(0x8001, 1ull << 63), bits(0x4041, 1ull << 63), bits(0x8000, 0)},
    ArithmeticCase{"Overflow",                   times, bits(0x7FFE, UINT64_MAX), two, infinity},
    ArithmeticCase{"OverflowByRounding",         times, bits(0x7FFE, UINT64_MAX), bits(0x3FFF, 0x8000000000000001), infinity},
    ArithmeticCase{"PseudoDenormalIsNormal",     times, bits(0x0000, 0x8000000000000000), one, bits(0x0001, 0x8000000000000000)},
    ArithmeticCase{"UnnormalTakenForItsValue",   times, bits(0x3FFF, 0x4000000000000000), integer(3), bits(0x3FFF, 0xC000000000000000)},
    ArithmeticCase{"InfinityTimesZero",          times, infinity, zero, defaultNaN},
    ArithmeticCase{"InfinityTimesMinusTwo",      times, infinity, integer(-2), minusInfinity},
    ArithmeticCase{"OneOverZero",                over, one, zero, infinity},
    ArithmeticCase{"MinusOneOverZero",           over, integer(-1), zero, minusInfinity},
    ArithmeticCase{"ZeroOverZero",               over, zero, zero, defaultNaN},
    ArithmeticCase{"InfinityOverInfinity",       over, infinity, minusInfinity, defaultNaN},
    ArithmeticCase{"OneOverMinusInfinity",       over, one, minusInfinity, bits(0x8000, 0)},
    ArithmeticCase{"ZeroOverMinusFive",          over, zero, integer(-5), bits(0x8000, 0)},
    ArithmeticCase{"SignallingNaNComesBackQuiet", times, bits(0x7FFF, 0x8000000000000001), one, bits(0x7FFF, 0xC000000000000001)},
    ArithmeticCase{"FirstNaNWins",               over, bits(0x7FFF, 0xC000000000000002), bits(0xFFFF, 0xC000000000000003), bits(0x7FFF, 0xC000000000000002)},
    ArithmeticCase{"TwoAndAHalfToEven",          rounded, bits(0x4000, 0xA000000000000000), {}, integer(2)},
    ArithmeticCase{"ThreeAndAHalfToEven",        rounded, bits(0x4000, 0xE000000000000000), {}, integer(4)},
    ArithmeticCase{"MinusAHalfToMinusZero",      rounded, bits(0xBFFE, 0x8000000000000000), {}, bits(0x8000, 0)},
    ArithmeticCase{"JustAboveAHalfUp",           rounded, bits(0x3FFE, 0x8000000000000001), {}, one},
    ArithmeticCase{"JustBelowAHalfDown",         rounded, bits(0x3FFD, UINT64_MAX), {}, zero},
    ArithmeticCase{"LargeIntegerStays",          rounded, bits(0x403E, UINT64_MAX), {}, bits(0x403E, UINT64_MAX)},
    ArithmeticCase{"LastFractionBitCarries",     rounded, bits(0x403D, UINT64_MAX), {}, bits(0x403E, 0x8000000000000000)},
    ArithmeticCase{"DenormalToZero",             rounded, bits(0x0000, 12345), {}, zero},
    ArithmeticCase{"InfinityStays",              rounded, minusInfinity, {}, minusInfinity}),
    [](const testing::TestParamInfo<ArithmeticCase>& info) { return std::string(info.param.name); });
// clang-format on

struct WideningCase {
    const char* name;
    // Already converted when the row is built, so the test only compares. INT32_MAX is 31 one bits
    // moved to the top of the significand, with exponent 0x3FFF + 30 = 0x401D.
    Extended value;
    Extended expected;
};

class ExtendedWidening : public testing::TestWithParam<WideningCase> {};

TEST_P(ExtendedWidening, IsExact) {
    EXPECT_EQ(GetParam().value, GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, ExtendedWidening, testing::Values(
    WideningCase{"One",        integer(1), one},
    WideningCase{"MinusThree", integer(-3), bits(0xC000, 0xC000000000000000)},
    WideningCase{"Zero",       integer(0), zero},
    WideningCase{"Int32Min",   integer(INT32_MIN), bits(0xC01E, 0x8000000000000000)},
    WideningCase{"Int32Max",   integer(INT32_MAX), bits(0x401D, 0xFFFFFFFE00000000)},
    WideningCase{"Uint64Max",  Extended::fromUint64(UINT64_MAX), bits(0x403E, 0xFFFFFFFFFFFFFFFF)}),
    [](const testing::TestParamInfo<WideningCase>& info) { return std::string(info.param.name); });
// clang-format on

struct ExponentCase {
    const char* name;
    Extended value;
    // Follows the value, not the stored exponent: the denormal with only its lowest bit set is
    // 2^(-16382 - 63) = 2^-16445, and the unnormal row is 0.5, hence -1.
    int binaryExponent;
};

void PrintTo(const ExponentCase& c, std::ostream* out) {
    *out << hexBits(c.value) << " -> " << c.binaryExponent;
}

class ExtendedBinaryExponent : public testing::TestWithParam<ExponentCase> {};

TEST_P(ExtendedBinaryExponent, IsFloorOfLog2) {
    EXPECT_EQ(GetParam().value.binaryExponent(), GetParam().binaryExponent);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, ExtendedBinaryExponent, testing::Values(
    ExponentCase{"One", bits(0x3FFF, 0x8000000000000000), 0},
    ExponentCase{"AlmostTwo", bits(0xBFFF, UINT64_MAX), 0},
    ExponentCase{"Half", bits(0x3FFE, 0x8000000000000000), -1},
    ExponentCase{"Largest", bits(0x7FFE, UINT64_MAX), 16383},
    ExponentCase{"SmallestNormal", bits(0x0001, 0x8000000000000000), -16382},
    ExponentCase{"PseudoDenormal", bits(0x0000, 0x8000000000000000), -16382},
    ExponentCase{"LargestDenormal", bits(0x0000, UINT64_MAX >> 1), -16383},
    ExponentCase{"SmallestDenormal", bits(0x0000, 1), -16445},
    ExponentCase{"Unnormal", bits(0x3FFF, 0x4000000000000000), -1}),
    [](const testing::TestParamInfo<ExponentCase>& info) {return std::string(info.param.name);});
// clang-format on

// Each table entry is the nearest extended value of its power, recomputed from 5^n with big
// integers; exactly 10^0 .. 10^27 are exact.
TEST(PowersOfTen, AreTheNearestExtendedValues) {
    namespace p = rt::powers_of_ten;
    for (unsigned k = 0; k < p::small.size(); ++k) {
        const exact::NearestPower nearest = exact::nearestPowerOfTen(k);
        EXPECT_EQ(p::small[k], nearest.value) << "10^" << k;
        // 5^k is odd, so 10^k = 5^k * 2^k is exact just while 5^k fits in 64 bits: 5^27 takes 63,
        // 5^28 takes 66.
        EXPECT_EQ(nearest.exact, k <= 27) << "10^" << k;
    }
    // Entry j must hold 10^(32 * j), and in the large table 10^(512 * j). Both loops start at 1,
    // so entry 0 is not compared.
    for (unsigned j = 1; j < p::medium.size(); ++j) {
        EXPECT_EQ(p::medium[j], exact::nearestPowerOfTen(32 * j).value) << "10^" << 32 * j;
    }
    for (unsigned j = 1; j < p::large.size(); ++j) {
        EXPECT_EQ(p::large[j], exact::nearestPowerOfTen(512 * j).value) << "10^" << 512 * j;
    }
}

// Factors are applied the smallest first, each product rounded; for these values the other order
// gives a different last bit.
TEST(PowersOfTen, ScaleTheSmallestFactorFirst) {
    // By the table steps, 544 = 32 + 512 needs a medium and a large factor, so there is an
    // intermediate product whose rounding depends on the order.
    EXPECT_EQ(integer(5).scaledByPowerOfTen(544), bits(0x4710, 0xAEF3996593F8DAB4));
    EXPECT_EQ(integer(3).scaledByPowerOfTen(-544), bits(0x38F1, 0xAF976A04B4DFAF4D));
    EXPECT_EQ(integer(3).scaledByPowerOfTen(27), bits(0x405A, 0x9B18AB5DF7180B6C));
    EXPECT_EQ(integer(7).scaledByPowerOfTen(0), integer(7));
}

// Bit for bit against the x87 unit, over random operands whose results reach every part of the
// range: normal, denormal, rounding into and out of the denormals, overflow and underflow.
class ExtendedVersusX87 : public testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running; another long double format would differ
    // in precision or range, and its results could not be compared bit for bit.
    void SetUp() override {
        if (!testing_support::hasX87LongDouble) {
            GTEST_SKIP() << "long double is not the x87 80-bit format here";
        }
    }
    // A second operand that takes the result near the bottom of the range about a third of
    // the time.
    static Extended partner(std::mt19937_64& random, const Extended& a, int direction) {
        // A biased exponent of 0 means zero or a denormal, which gives no normal exponent to aim
        // from, so such operands get an arbitrary partner.
        if (random() % 3 != 0 || a.biasedExponent() == 0) {
            return testing_support::randomFinite(random);
        }
        // For a product, Ea + Eb - 16383 near 0; for a quotient, Ea - Eb + 16383 near 0.
        const int target = static_cast<int>(random() % 80) - 70;
        // With a at 5000 and target -10, a product gets 11373 (5000 + 11373 - 16383 = -10) and a
        // quotient 21393 (5000 - 21393 + 16383 = -10).
        int biased = direction > 0 ? target - a.biasedExponent() + 16383
                                   : a.biasedExponent() + 16383 - target;
        // 0 would mean a denormal and 0x7FFF an infinity or NaN. Clamping keeps the partner normal
        // where the target cannot be reached.
        biased = biased < 1 ? 1 : biased > 0x7FFE ? 0x7FFE : biased;
        return testing_support::randomNormal(random, biased, biased);
    }
};

TEST_F(ExtendedVersusX87, Multiplication) {
    std::mt19937_64 random(testing_support::sampleSeed() + 1);
    const int samples = testing_support::scaled(1000000);
    for (int i = 0; i < samples; ++i) {
        const Extended a = testing_support::randomFinite(random);
        const Extended b = partner(random, a, +1);
        // volatile makes the operation run on operands loaded at run time instead of being folded
        // at compile time.
        const volatile long double x = testing_support::toLongDouble(a);
        const volatile long double y = testing_support::toLongDouble(b);
        const Extended expected = testing_support::fromLongDouble(x * y);
        ASSERT_EQ(a * b, expected) << hexBits(a) << " * " << hexBits(b);
    }
}

TEST_F(ExtendedVersusX87, Division) {
    std::mt19937_64 random(testing_support::sampleSeed() + 2);
    const int samples = testing_support::scaled(1000000);
    for (int i = 0; i < samples; ++i) {
        const Extended a = testing_support::randomFinite(random);
        const Extended b = partner(random, a, -1);
        // A zero divisor is passed over, so fewer quotients than samples may be compared; the
        // fixed rows cover that case.
        if (b.isZero()) {
            continue;
        }
        const volatile long double x = testing_support::toLongDouble(a);
        const volatile long double y = testing_support::toLongDouble(b);
        const Extended expected = testing_support::fromLongDouble(x / y);
        ASSERT_EQ(a / b, expected) << hexBits(a) << " / " << hexBits(b);
    }
}

TEST_F(ExtendedVersusX87, RoundingToInteger) {
    std::mt19937_64 random(testing_support::sampleSeed() + 3);
    const int samples = testing_support::scaled(300000);
    // Biased exponents 0x3FFD to 0x403F cover 0.25 up to just below 2^65; from 2^63 on a value has
    // no fraction bits and must stay as it is.
    for (int i = 0; i < samples; ++i) {
        // Mostly values with a fraction, whose rounding is the interesting part.
        const Extended a = random() % 4 == 0
                               ? testing_support::randomFinite(random)
                               : testing_support::randomNormal(random, 0x3FFF - 2, 0x3FFF + 64);
        // std::rint follows the current rounding mode, by default nearest with ties to even, which
        // is the rule roundedToInteger must match.
        const Extended expected =
            testing_support::fromLongDouble(std::rint(testing_support::toLongDouble(a)));
        ASSERT_EQ(a.roundedToInteger(), expected) << hexBits(a);
    }
}

TEST_F(ExtendedVersusX87, Widening) {
    std::mt19937_64 random(testing_support::sampleSeed() + 4);
    const int samples = testing_support::scaled(300000);
    for (int i = 0; i < samples; ++i) {
        // The random shift spreads the values over all bit lengths; plain 64-bit draws would
        // nearly all be large.
        const std::uint64_t u = random() >> (random() % 64);
        const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
        // The x87 format has 64 significand bits, so both conversions are exact and no rounding
        // can hide a difference.
        ASSERT_EQ(Extended::fromInt32(v),
                  testing_support::fromLongDouble(static_cast<long double>(v)))
            << v;
        ASSERT_EQ(Extended::fromUint64(u),
                  testing_support::fromLongDouble(static_cast<long double>(u)))
            << u;
    }
}

} // namespace
