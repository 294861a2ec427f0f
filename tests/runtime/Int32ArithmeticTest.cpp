/*
 * Checks that 32-bit addition, subtraction and multiplication keep the low 32 bits of the true
 * result, read as two's complement. Two cases are evaluated at compile time; the rows run all
 * three operations on each operand pair.
 */
#include "Int32Arithmetic.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

// Usable in constant expressions.
static_assert(rt::wrappingAdd(INT32_MAX, 1) == INT32_MIN);
// 2^16 * 2^16 = 2^32 leaves 0 in the low 32 bits. Signed overflow is not allowed in a constant
// expression, so an implementation that relied on it would fail to compile here.
static_assert(rt::wrappingMul(65536, 65536) == 0);

struct ArithmeticCase {
    const char* name;
    std::int32_t a;
    std::int32_t b;
    std::int32_t sum;
    std::int32_t difference;
    std::int32_t product;
};

void PrintTo(const ArithmeticCase& c, std::ostream* out) {
    *out << c.a << " and " << c.b << " -> " << c.sum << ", " << c.difference << ", " << c.product;
}

class WrappingArithmetic : public testing::TestWithParam<ArithmeticCase> {};

// For INT32_MAX twice, the sum 2^32 - 2 wraps to -2 and the product 2^62 - 2^32 + 1 wraps to 1.
// Operands are passed in row order, which matters for the difference.
TEST_P(WrappingArithmetic, WrapsModulo2To32) {
    const ArithmeticCase& c = GetParam();
    EXPECT_EQ(rt::wrappingAdd(c.a, c.b), c.sum);
    EXPECT_EQ(rt::wrappingSub(c.a, c.b), c.difference);
    EXPECT_EQ(rt::wrappingMul(c.a, c.b), c.product);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, WrappingArithmetic, testing::Values(
    ArithmeticCase{"Small", 7, -3, 4, 10, -21},
    ArithmeticCase{"Zero", 0, 0, 0, 0, 0},
    ArithmeticCase{"MaxPlusOne", INT32_MAX, 1, INT32_MIN, INT32_MAX - 1, INT32_MAX},
    ArithmeticCase{"MinMinusOne", INT32_MIN, 1, INT32_MIN + 1, INT32_MAX, INT32_MIN},
    ArithmeticCase{"MinByMinusOne", INT32_MIN, -1, INT32_MAX, INT32_MIN + 1, INT32_MIN},
    ArithmeticCase{"ZeroMinusMin", 0, INT32_MIN, INT32_MIN, INT32_MIN, 0},
    ArithmeticCase{"MaxAndMax", INT32_MAX, INT32_MAX, -2, 0, 1},
    ArithmeticCase{"MinAndMin", INT32_MIN, INT32_MIN, 0, 0, 0},
    ArithmeticCase{"MaxAndMin", INT32_MAX, INT32_MIN, -1, -1, INT32_MIN},
    ArithmeticCase{"TwoTo16Squared", 65536, 65536, 131072, 0, 0},
    ArithmeticCase{"TwoTo16ByMinusTwoTo15", 65536, -32768, 32768, 98304, INT32_MIN},
    ArithmeticCase{"LargeProduct", 123456789, 987654321, 1111111110, -864197532, -67153019},
    ArithmeticCase{"MinusOneSquared", -1, -1, -2, 0, 1}),
    [](const testing::TestParamInfo<ArithmeticCase>& info) {return std::string(info.param.name);});
// clang-format on

} // namespace
