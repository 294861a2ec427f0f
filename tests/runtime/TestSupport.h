#pragma once

#include "Extended.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

namespace rt {
// How GoogleTest shows an Extended: "3FFF 8000000000000000".
void PrintTo(const Extended& value, std::ostream* out);
} // namespace rt

namespace testing_support {

// Random samples are smaller in sanitizer builds, which run many times slower.
#ifndef RUNTIME_TESTS_SAMPLE_DIVISOR
#define RUNTIME_TESTS_SAMPLE_DIVISOR 1
#endif
constexpr int scaled(int samples) {
    return samples / RUNTIME_TESTS_SAMPLE_DIVISOR;
}

// The seed of the random samples: fixed, or QUVANTEL_TEST_SEED when set; printed either way.
std::uint64_t sampleSeed();

// A UTF-16 text for messages: UTF-8, with control characters and the characters outside ASCII
// also shown as \uXXXX.
std::string describe(std::u16string_view text);

// A GoogleTest case name made of the text itself: letters and digits kept, a few signs spelled
// out ("$FF" -> "Dollar_FF", " -7" -> "Space_Minus_7"), everything else as uXXXX.
std::string caseName(std::u16string_view text);

std::string hexBits(const rt::Extended& value);

// True where long double is the x87 80-bit format, the reference for the bit-exact tests.
constexpr bool hasX87LongDouble = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

inline long double toLongDouble(const rt::Extended& value) {
    static_assert(sizeof(long double) >= 10);
    unsigned char bytes[sizeof(long double)] = {};
    const std::uint64_t significand = value.significand();
    const std::uint16_t signExponent = value.signExponent();
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &signExponent, 2);
    long double result;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

inline rt::Extended fromLongDouble(long double value) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof value);
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&signExponent, bytes + 8, 2);
    return rt::Extended::fromBits(signExponent, significand);
}

// Random finite extended values in canonical form (normals, denormals, zeros), with biased
// exponents spread over the whole range and significands of every length.
rt::Extended randomFinite(std::mt19937_64& random);
// The same with a biased exponent drawn from [low, high] (low >= 1: normal values).
rt::Extended randomNormal(std::mt19937_64& random, int low, int high);

} // namespace testing_support
