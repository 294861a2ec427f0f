/*
 * Turns an extended-precision number into decimal text. The two-argument formatReal settles NaN,
 * infinities and zero first, because formatFinite needs a nonzero finite magnitude to estimate an
 * exponent and scale its digits. formatFinite scales to an 18-digit integer, cuts that to 15
 * digits and lays them out in a stack buffer, which formatReal copies into the result. The only
 * shared state is the separator.
 */
#include "RealOutput.h"

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace rt {

namespace {

// Atomic so that one thread may set it while others format; relaxed order is enough because no
// other data is published through it.
std::atomic<char16_t> processSeparator{u'.'};

constexpr std::uint64_t tenTo15 = 1'000'000'000'000'000u;
constexpr std::uint64_t tenTo17 = 100'000'000'000'000'000u;
constexpr std::uint64_t tenTo18 = 1'000'000'000'000'000'000u;

// floor(e * 19728 / 65536) + 1; >> on a negative int is an arithmetic shift (a floor) in C++20.
int estimateDecimalExponent(int binaryExponent) {
    // For 2^-22, -434016 >> 16 floors to -7 and the result is -6: 2.38E-7 is 0.238E-6.
    return (binaryExponent * 19728 >> 16) + 1;
}

std::uint64_t scaledDigits(const Extended& magnitude, int decimalExponent) {
    return magnitude.scaledByPowerOfTen(18 - decimalExponent).roundedToInteger().toUint64();
}

// Writes the 15 digits of value (10^14 <= value < 10^15) and returns how many remain once
// trailing zeros are dropped.
int writeDigits(std::uint64_t value, char16_t* digits) {
    for (int i = 14; i >= 0; --i) {
        digits[i] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
    int count = 15;
    // The first digit is nonzero by the precondition, so this stops with at least one digit left.
    while (digits[count - 1] == u'0') {
        --count;
    }
    return count;
}

// Longest text: "-", 15 digits, separator, "E-4951" (or "-0.000" and 15 digits).
constexpr std::size_t maxLength = 24;

std::size_t formatFinite(const Extended& value, char16_t separator, char16_t* out) {
    char16_t* p = out;
    if (value.isNegative()) {
        *p++ = u'-';
    }
    const Extended magnitude = value.magnitude();
    int exponent = estimateDecimalExponent(magnitude.binaryExponent());
    std::uint64_t d = scaledDigits(magnitude, exponent);
    if (d < tenTo17) {
        // The estimate was one too large (only far from 1, where e * (log10 2 - 19728 / 65536)
        // grows past the gap to the next power of ten).
        --exponent;
        d = scaledDigits(magnitude, exponent);
    }
    // The estimate sees only the power of two: 12 has binary exponent 3 and gets 1, so d is 1.2 *
    // 10^18, and one division by 10 leaves 1.2 * 10^17 with exponent 2.
    if (d >= tenTo18) {
        d = (Extended::fromUint64(d) / Extended::fromInt32(10)).roundedToInteger().toUint64();
        ++exponent;
    }
    assert(d >= tenTo17 && d < tenTo18 && "scaled value is not an 18-digit integer");

    std::uint64_t leading = d / 1000;
    if (d / 100 % 10 >= 5) {
        ++leading;
        // 999999999999999 rounded up becomes 10^15, one digit too many for writeDigits, so it is
        // cut to 10^14 and the exponent takes the factor.
        if (leading == tenTo15) {
            leading /= 10;
            ++exponent;
        }
    }
    char16_t digits[15];
    const int count = writeDigits(leading, digits);

    // Chosen only after rounding, since a carry can change the notation: 999999999999999.5 moves
    // from exponent 15 to 16 and prints as 1E15.
    if (exponent >= -3 && exponent <= 15) {
        if (exponent >= 1) {
            for (int i = 0; i < exponent; ++i) {
                *p++ = i < count ? digits[i] : u'0';
            }
            if (count > exponent) {
                *p++ = separator;
                for (int i = exponent; i < count; ++i) {
                    *p++ = digits[i];
                }
            }
        } else {
            *p++ = u'0';
            *p++ = separator;
            for (int i = 0; i < -exponent; ++i) {
                *p++ = u'0';
            }
            for (int i = 0; i < count; ++i) {
                *p++ = digits[i];
            }
        }
    } else {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = separator;
            for (int i = 1; i < count; ++i) {
                *p++ = digits[i];
            }
        }
        *p++ = u'E';
        // The digits stand for 0.D, but one of them is now in front of the separator, hence one
        // less.
        int shown = exponent - 1;
        if (shown < 0) {
            *p++ = u'-';
            shown = -shown;
        }
        char16_t reversed[5];
        int n = 0;
        do {
            reversed[n++] = static_cast<char16_t>(u'0' + shown % 10);
            shown /= 10;
        } while (shown != 0);
        while (n > 0) {
            *p++ = reversed[--n];
        }
    }
    return static_cast<std::size_t>(p - out);
}

} // namespace

std::u16string formatReal(const Extended& value, char16_t separator) {
    if (value.isNaN()) {
        return u"NAN";
    }
    if (value.isInfinity()) {
        return value.isNegative() ? u"-INF" : u"INF";
    }
    if (value.isZero()) {
        return u"0";
    }
    char16_t buffer[maxLength];
    const std::size_t length = formatFinite(value, separator, buffer);
    assert(length <= maxLength && "real output longer than its buffer");
    return std::u16string(buffer, length);
}

std::u16string formatReal(const Extended& value) {
    return formatReal(value, processSeparator.load(std::memory_order_relaxed));
}

void setDecimalSeparator(char16_t separator) noexcept {
    processSeparator.store(separator, std::memory_order_relaxed);
}

char16_t decimalSeparator() noexcept {
    return processSeparator.load(std::memory_order_relaxed);
}

} // namespace rt
