#pragma once

#include "Extended.h"

#include <cstdint>
#include <vector>

// Exact decimal expansions of extended values by big-integer arithmetic alone: no floating point
// and none of the runtime's power tables. The oracle of the real output and of the tables.
namespace exact {

// An unsigned integer of any size, little-endian 32-bit limbs, no leading zero limbs.
class BigUnsigned {
public:
    explicit BigUnsigned(std::uint64_t value = 0);
    static BigUnsigned powerOfFive(unsigned n);

    bool isZero() const { return limbs_.empty(); }
    unsigned bitLength() const;
    bool bit(unsigned index) const;
    // Whether any of the bits below `index` is set.
    bool anyBitBelow(unsigned index) const;
    // Bits [from, from + 64) as an integer.
    std::uint64_t bitsFrom(unsigned from) const;

    void multiply(std::uint32_t factor);
    // Floor division; returns the remainder.
    std::uint32_t divide(std::uint32_t divisor);
    void shiftLeft(unsigned bits);
    // Floor shift; returns whether a set bit was dropped.
    bool shiftRight(unsigned bits);

    bool fitsUint64() const { return limbs_.size() <= 2; }
    std::uint64_t toUint64() const;

private:
    void trim();
    std::vector<std::uint32_t> limbs_;
};

struct LeadingDigits {
    std::uint64_t digits; // floor(|x| * 10^(18 - exponent)), 10^17 <= digits < 10^18
    int exponent;         // |x| = 0.d1d2d3... * 10^exponent with d1 != 0
    bool exact;           // the floor dropped nothing
};

// Precondition: x finite and not zero. Any finite pattern is taken for its mathematical value.
LeadingDigits leadingDigits(const rt::Extended& x);

struct NearestPower {
    rt::Extended value; // the nearest extended value of 10^n, ties to even
    bool exact;
};
NearestPower nearestPowerOfTen(unsigned n);

} // namespace exact
