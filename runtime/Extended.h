#pragma once

#include <cstdint>

namespace rt {

// An 80-bit extended-precision value in the x87 double-extended layout, computed with integer
// arithmetic alone: results are the same on every platform and no floating-point state is read
// or changed.
//
// Layout: bit 15 of signExponent() is the sign, bits 0-14 the biased exponent E (bias 16383);
// significand() has 64 bits with an explicit integer bit (bit 63).
//   E = 1 .. 0x7FFE: value = significand * 2^(E - 16383 - 63)
//   E = 0:           value = significand * 2^(1 - 16383 - 63)  (denormals)
//   E = 0x7FFF:      infinity when bits 0-62 are 0, otherwise NaN (bit 63 is not looked at)
// Every other pattern is taken for its mathematical value, including the ones x87 hardware
// refuses or treats apart: unnormals (E != 0 with bit 63 clear), pseudo-zeros and
// pseudo-denormals (E = 0 with bit 63 set). Results are always canonical: normal, denormal with
// E = 0, zero, infinity or NaN.
//
// Arithmetic rounds the exact result once to nearest, ties to even, at the 64-bit significand,
// with gradual underflow (a result below 2^-16382 is rounded to a multiple of 2^-16445) and
// overflow to infinity: the results of an x87 unit with precision control at 64 bits and all
// exceptions masked. The special cases follow IEEE 754: infinity * 0, 0 / 0 and
// infinity / infinity give the default NaN, x / 0 gives a signed infinity, and a NaN operand
// comes back quieted (the first one when both are NaN).
//
//   fromInt32(1)                         -> 3FFF 8000000000000000
//   fromInt32(-3)                        -> C000 C000000000000000
//   fromInt32(0)                         -> 0000 0000000000000000
//   fromInt32(-2147483648)               -> C01E 8000000000000000
//   fromInt32(1) / fromInt32(3)          -> 3FFD AAAAAAAAAAAAAAAB
//   fromInt32(2) / fromInt32(3)          -> 3FFE AAAAAAAAAAAAAAAB
//   fromInt32(-1) / fromInt32(10)        -> BFFB CCCCCCCCCCCCCCCD
//   3FFE FFFFFFFFFFFFFFFF * 3FFE FFFFFFFFFFFFFFFF -> 3FFE FFFFFFFFFFFFFFFE
//   0001 8000000000000000 / fromInt32(2) -> 0000 4000000000000000  (denormal)
//   0000 0000000000000001 / fromInt32(2) -> 0000 0000000000000000  (tie, to even)
//   0000 0000000000000003 / fromInt32(2) -> 0000 0000000000000002  (tie, to even)
//   7FFE FFFFFFFFFFFFFFFF * fromInt32(2) -> 7FFF 8000000000000000  (overflow)
//   7FFF 8000000000000000 * fromInt32(0) -> FFFF C000000000000000  (default NaN)
//   fromInt32(1) / fromInt32(0)          -> 7FFF 8000000000000000
//   roundedToInteger(2.5)                -> 2
//   roundedToInteger(3.5)                -> 4
//   roundedToInteger(-0.5)               -> -0
class Extended {
public:
    static constexpr int exponentBias = 16383;
    static constexpr std::uint16_t maxBiasedExponent = 0x7FFF;

    // Positive zero.
    constexpr Extended() noexcept = default;

    static constexpr Extended fromBits(std::uint16_t signExponent,
                                       std::uint64_t significand) noexcept {
        Extended x;
        x.signExponent_ = signExponent;
        x.significand_ = significand;
        return x;
    }
    // Exact.
    static Extended fromInt32(std::int32_t value) noexcept;
    static Extended fromUint64(std::uint64_t value) noexcept;
    static constexpr Extended infinity(bool negative = false) noexcept {
        return fromBits(negative ? 0xFFFF : 0x7FFF, 0x8000000000000000u);
    }
    // The x87 "real indefinite".
    static constexpr Extended defaultNaN() noexcept {
        return fromBits(0xFFFF, 0xC000000000000000u);
    }

    constexpr std::uint16_t signExponent() const noexcept { return signExponent_; }
    constexpr std::uint64_t significand() const noexcept { return significand_; }
    constexpr bool isNegative() const noexcept { return (signExponent_ & 0x8000) != 0; }
    constexpr int biasedExponent() const noexcept { return signExponent_ & 0x7FFF; }

    constexpr bool isFinite() const noexcept { return biasedExponent() != maxBiasedExponent; }
    constexpr bool isInfinity() const noexcept {
        return !isFinite() && (significand_ & 0x7FFFFFFFFFFFFFFFu) == 0;
    }
    constexpr bool isNaN() const noexcept {
        return !isFinite() && (significand_ & 0x7FFFFFFFFFFFFFFFu) != 0;
    }
    // Zero of either sign, pseudo-zeros included.
    constexpr bool isZero() const noexcept { return isFinite() && significand_ == 0; }

    // floor(log2 |value|). Precondition: finite and not zero.
    int binaryExponent() const noexcept;

    constexpr Extended negated() const noexcept {
        return fromBits(static_cast<std::uint16_t>(signExponent_ ^ 0x8000), significand_);
    }
    constexpr Extended magnitude() const noexcept {
        return fromBits(static_cast<std::uint16_t>(signExponent_ & 0x7FFF), significand_);
    }

    // The nearest integer, ties to even, keeping the sign (-0.5 -> -0). Infinities stay, NaNs
    // come back quieted.
    Extended roundedToInteger() const noexcept;

    // The integer value. Precondition: a finite integer in [0, 2^64).
    std::uint64_t toUint64() const noexcept;

    // value * 10^exponent for exponent >= 0, value / 10^-exponent otherwise, applied as up to
    // three factors, the smallest first, each result rounded: 10^(k mod 32), then 10^(32j) for
    // j = (k / 32) mod 16, then 10^(512j) for j = k / 512, where k = |exponent|. Factors equal to
    // 1 are left out. The factors are the nearest extended values of the powers (PowersOfTen.h).
    // Precondition: |exponent| < 5120.
    Extended scaledByPowerOfTen(int exponent) const noexcept;

    friend Extended operator*(const Extended& a, const Extended& b) noexcept;
    friend Extended operator/(const Extended& a, const Extended& b) noexcept;

    // Compares bit patterns, not values: -0 differs from +0, and a NaN equals its own bits.
    friend constexpr bool operator==(const Extended&, const Extended&) noexcept = default;

private:
    std::uint16_t signExponent_ = 0;
    std::uint64_t significand_ = 0;
};

} // namespace rt
