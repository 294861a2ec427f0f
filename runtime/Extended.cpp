#include "Extended.h"

#include "PowersOfTen.h"

#include <bit>
#include <cassert>

namespace rt {

namespace {

using u128 = unsigned __int128;

// A finite value taken apart: significand * 2^exponent.
struct Unpacked {
    bool negative;
    int exponent;
    std::uint64_t significand;
};

// 2^(1 - 16383 - 63): the weight of a denormal's lowest bit, the finest step of the format.
constexpr int minQuantumExponent = 1 - Extended::exponentBias - 63;

constexpr std::uint16_t signBit(bool negative) {
    return negative ? 0x8000 : 0;
}

Unpacked unpack(const Extended& x) {
    const int biased = x.biasedExponent() == 0 ? 1 : x.biasedExponent();
    return {x.isNegative(), biased + minQuantumExponent - 1, x.significand()};
}

int highestBit(u128 m) {
    const auto high = static_cast<std::uint64_t>(m >> 64);
    return high != 0 ? 127 - std::countl_zero(high)
                     : 63 - std::countl_zero(static_cast<std::uint64_t>(m));
}

Extended quieted(const Extended& nan) {
    return Extended::fromBits(nan.signExponent(), nan.significand() | 0xC000000000000000u);
}

// Rounds m * 2^exponent to the format: to nearest, ties to even, at the 64th significant bit or
// at 2^-16445, whichever is coarser. `sticky` says that non-zero bits were already dropped below
// the lowest bit of m (they break ties upwards); it needs at least one bit of m to be dropped.
Extended roundAndPack(bool negative, int exponent, u128 m, bool sticky) {
    if (m == 0) {
        return Extended::fromBits(signBit(negative), 0);
    }
    const int top = highestBit(m) + exponent;
    int quantum = top - 63 > minQuantumExponent ? top - 63 : minQuantumExponent;
    const int shift = quantum - exponent;
    u128 kept;
    if (shift <= 0) {
        assert(!sticky && "dropped bits below a result that is kept whole");
        kept = m << -shift;
    } else if (shift > 128) {
        kept = 0; // below half of the finest step
    } else {
        kept = shift == 128 ? 0 : m >> shift;
        const u128 rest = m - (shift == 128 ? 0 : kept << shift);
        const u128 half = u128{1} << (shift - 1);
        if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) {
            ++kept;
        }
    }
    if (kept >> 64 != 0) { // rounding carried into a 65th bit
        kept >>= 1;
        ++quantum;
    }
    const auto significand = static_cast<std::uint64_t>(kept);
    const int biased = (significand >> 63) != 0 ? quantum - minQuantumExponent + 1 : 0;
    if (biased >= Extended::maxBiasedExponent) {
        return Extended::infinity(negative);
    }
    return Extended::fromBits(signBit(negative) | static_cast<std::uint16_t>(biased), significand);
}

} // namespace

Extended Extended::fromInt32(std::int32_t value) noexcept {
    const std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    return roundAndPack(value < 0, 0, magnitude, false);
}

Extended Extended::fromUint64(std::uint64_t value) noexcept {
    return roundAndPack(false, 0, value, false);
}

int Extended::binaryExponent() const noexcept {
    assert(isFinite() && !isZero() && "binaryExponent of zero, infinity or NaN");
    const Unpacked u = unpack(*this);
    return u.exponent + 63 - std::countl_zero(u.significand);
}

Extended Extended::roundedToInteger() const noexcept {
    if (isNaN()) {
        return quieted(*this);
    }
    if (!isFinite()) {
        return *this;
    }
    const Unpacked u = unpack(*this);
    if (u.exponent >= 0) {
        return roundAndPack(u.negative, u.exponent, u.significand, false);
    }
    // Drop the -exponent fraction bits; 2^64 > significand, so from 65 bits on all is below half.
    const int shift = -u.exponent;
    std::uint64_t kept = 0;
    if (shift <= 64) {
        const u128 m = u.significand;
        kept = static_cast<std::uint64_t>(m >> shift);
        const u128 rest = m - (u128{kept} << shift);
        const u128 half = u128{1} << (shift - 1);
        if (rest > half || (rest == half && (kept & 1) != 0)) {
            ++kept;
        }
    }
    return roundAndPack(u.negative, 0, kept, false);
}

std::uint64_t Extended::toUint64() const noexcept {
    assert(isFinite() && !isNegative() && "toUint64 of a negative or non-finite value");
    const Unpacked u = unpack(*this);
    if (u.significand == 0) {
        return 0;
    }
    assert(u.exponent + 63 - std::countl_zero(u.significand) < 64 && "toUint64 beyond 2^64");
    if (u.exponent >= 0) {
        return u.significand << u.exponent;
    }
    assert(u.exponent > -64 && (u.significand & ((std::uint64_t{1} << -u.exponent) - 1)) == 0 &&
           "toUint64 of a value with a fraction");
    return u.significand >> -u.exponent;
}

Extended operator*(const Extended& a, const Extended& b) noexcept {
    const bool negative = a.isNegative() != b.isNegative();
    if (a.isNaN()) {
        return quieted(a);
    }
    if (b.isNaN()) {
        return quieted(b);
    }
    if (a.isInfinity() || b.isInfinity()) {
        if (a.isZero() || b.isZero()) {
            return Extended::defaultNaN();
        }
        return Extended::infinity(negative);
    }
    const Unpacked ua = unpack(a);
    const Unpacked ub = unpack(b);
    return roundAndPack(negative, ua.exponent + ub.exponent, u128{ua.significand} * ub.significand,
                        false);
}

Extended operator/(const Extended& a, const Extended& b) noexcept {
    const bool negative = a.isNegative() != b.isNegative();
    if (a.isNaN()) {
        return quieted(a);
    }
    if (b.isNaN()) {
        return quieted(b);
    }
    if (a.isInfinity()) {
        return b.isInfinity() ? Extended::defaultNaN() : Extended::infinity(negative);
    }
    if (b.isInfinity()) {
        return Extended::fromBits(signBit(negative), 0);
    }
    if (b.isZero()) {
        return a.isZero() ? Extended::defaultNaN() : Extended::infinity(negative);
    }
    if (a.isZero()) {
        return Extended::fromBits(signBit(negative), 0);
    }
    Unpacked ua = unpack(a);
    Unpacked ub = unpack(b);
    const int na = std::countl_zero(ua.significand);
    const int nb = std::countl_zero(ub.significand);
    const std::uint64_t divisor = ub.significand << nb;
    // Both significands now have bit 63 set, so their quotient lies in (1/2, 2) and q1 has 64 or
    // 65 bits; two more quotient bits and the remainder give the round and sticky information.
    const u128 dividend = u128{ua.significand << na} << 64;
    const u128 q1 = dividend / divisor;
    const u128 r1 = (dividend % divisor) << 2;
    const u128 q = q1 << 2 | r1 / divisor;
    const bool sticky = r1 % divisor != 0;
    const int exponent = (ua.exponent - na) - (ub.exponent - nb) - 64 - 2;
    return roundAndPack(negative, exponent, q, sticky);
}

Extended Extended::scaledByPowerOfTen(int exponent) const noexcept {
    const bool divide = exponent < 0;
    const unsigned k =
        divide ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
    assert(k < 5120 && "power of ten beyond the tables");
    Extended result = *this;
    const auto apply = [&](const Extended& factor) {
        result = divide ? result / factor : result * factor;
    };
    if (k % 32 != 0) {
        apply(powers_of_ten::small[k % 32]);
    }
    if (k / 32 % 16 != 0) {
        apply(powers_of_ten::medium[k / 32 % 16]);
    }
    if (k / 512 != 0) {
        apply(powers_of_ten::large[k / 512]);
    }
    return result;
}

} // namespace rt
