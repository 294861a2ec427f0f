/*
 * Computes the decimal digits of an extended value, and the extended value nearest to a power of
 * ten, on integers held as 32-bit limbs. Both conversions split ten into 5 * 2: powers of five go
 * through multiply or divide, powers of two become shifts or exponent adjustments. Dropped bits
 * and remainders decide whether a result is exact. Zero is the empty vector, and the operations
 * keep the top limb nonzero because bitLength and fitsUint64 rely on it.
 */
#include "ExactDecimal.h"

#include <bit>
#include <cassert>

namespace exact {

BigUnsigned::BigUnsigned(std::uint64_t value) {
    while (value != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(value));
        value >>= 32;
    }
}

BigUnsigned BigUnsigned::powerOfFive(unsigned n) {
    BigUnsigned result(1);
    for (; n >= 13; n -= 13) {
        result.multiply(1220703125u); // 5^13, the largest power of 5 below 2^32
    }
    for (; n > 0; --n) {
        result.multiply(5);
    }
    return result;
}

void BigUnsigned::trim() {
    while (!limbs_.empty() && limbs_.back() == 0) {
        limbs_.pop_back();
    }
}

unsigned BigUnsigned::bitLength() const {
    if (limbs_.empty()) {
        return 0;
    }
    return static_cast<unsigned>(32 * limbs_.size()) -
           static_cast<unsigned>(std::countl_zero(limbs_.back()));
}

bool BigUnsigned::bit(unsigned index) const {
    const std::size_t limb = index / 32;
    return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1) != 0;
}

bool BigUnsigned::anyBitBelow(unsigned index) const {
    for (std::size_t limb = 0; limb < limbs_.size() && 32 * limb < index; ++limb) {
        const unsigned bits = index - static_cast<unsigned>(32 * limb);
        // A shift by 32 would be undefined for a 32-bit operand, so a limb lying wholly below
        // index gets the full mask.
        const std::uint32_t mask = bits >= 32 ? ~0u : (1u << bits) - 1;
        if ((limbs_[limb] & mask) != 0) {
            return true;
        }
    }
    return false;
}

std::uint64_t BigUnsigned::bitsFrom(unsigned from) const {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < 64; ++i) {
        if (bit(from + i)) {
            value |= std::uint64_t{1} << i;
        }
    }
    return value;
}

void BigUnsigned::multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
        // Cannot overflow: (2^32 - 1)^2 + (2^32 - 1) is 2^64 - 2^32, so the carry also fits one
        // limb.
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    trim();
}

std::uint32_t BigUnsigned::divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        // The remainder is below the divisor, so each quotient fits 32 bits. The divisor must not
        // be zero.
        const std::uint64_t current = remainder << 32 | limbs_[i];
        limbs_[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(remainder);
}

void BigUnsigned::shiftLeft(unsigned bits) {
    // Zero has to stay empty; inserted low limbs would give it leading zeros.
    if (limbs_.empty()) {
        return;
    }
    limbs_.insert(limbs_.begin(), bits / 32, 0);
    const unsigned rest = bits % 32;
    if (rest != 0) {
        std::uint32_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint32_t next = limb >> (32 - rest);
            limb = limb << rest | carry;
            carry = next;
        }
        if (carry != 0) {
            limbs_.push_back(carry);
        }
    }
}

bool BigUnsigned::shiftRight(unsigned bits) {
    // Looked up first, since the erase below destroys the low bits.
    const bool dropped = anyBitBelow(bits);
    const std::size_t whole = bits / 32;
    if (whole >= limbs_.size()) {
        limbs_.clear();
        return dropped;
    }
    limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole));
    const unsigned rest = bits % 32;
    if (rest != 0) {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            // Ascending order reads limbs_[i + 1] before it is shifted itself.
            const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << (32 - rest) : 0;
            limbs_[i] = limbs_[i] >> rest | high;
        }
    }
    trim();
    return dropped;
}

std::uint64_t BigUnsigned::toUint64() const {
    assert(fitsUint64());
    std::uint64_t value = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        value = value << 32 | limbs_[i];
    }
    return value;
}

LeadingDigits leadingDigits(const rt::Extended& x) {
    assert(x.isFinite() && !x.isZero());
    const int biased = x.biasedExponent() == 0 ? 1 : x.biasedExponent();
    // |x| = significand * 2^q
    const int q = biased - 16383 - 63;
    const int e = q + 63 - std::countl_zero(x.significand());
    // A start below the decimal exponent: 2^e <= |x| gives |x| * 10^(18 - p) >= 10^18 for any
    // p <= e * log10(2); 30103 / 100000 lies above log10(2), so one less is safely below.
    const long long scaledE = static_cast<long long>(e) * 30103;
    // The negative branch rounds away from zero, so both signs floor: e = -1 gives -1, then p =
    // -2.
    int p = static_cast<int>(scaledE >= 0 ? scaledE / 100000 : -((-scaledE + 99999) / 100000)) - 1;
    const int s = 18 - p;
    // digits = floor(significand * 2^(q + s) * 5^s)
    BigUnsigned n(x.significand());
    bool exact = true;
    // The factor 5^s goes in before any right shift, so bits are dropped only from the whole
    // product. For x = 1, s is 19, and 2^63 * 5^19 shifted right by 44 gives 10^19.
    if (s > 0) {
        for (int k = s; k > 0; k -= 13) {
            n.multiply(k >= 13
                           ? 1220703125u
                           : static_cast<std::uint32_t>(
                                 BigUnsigned::powerOfFive(static_cast<unsigned>(k)).toUint64()));
        }
    }
    if (q + s >= 0) {
        n.shiftLeft(static_cast<unsigned>(q + s));
    } else {
        // The call stands left of &&, so the shift happens even when exact is already false.
        exact = !n.shiftRight(static_cast<unsigned>(-(q + s))) && exact;
    }
    for (int k = -s; k > 0; k -= 13) {
        const auto divisor =
            k >= 13 ? 1220703125u
                    : static_cast<std::uint32_t>(
                          BigUnsigned::powerOfFive(static_cast<unsigned>(k)).toUint64());
        // Successive floor divisions equal one floor division by the whole power; the result is
        // exact only if every remainder is zero.
        exact = n.divide(divisor) == 0 && exact;
    }
    // The low estimate makes the start at least 10^18, so at least one division runs and leaves at
    // least 10^17. For x = 1, 10^19 becomes 10^17 while p goes from -1 to 1.
    while (!n.fitsUint64() || n.toUint64() >= 1'000'000'000'000'000'000u) {
        exact = n.divide(10) == 0 && exact;
        ++p;
    }
    const std::uint64_t digits = n.toUint64();
    assert(digits >= 100'000'000'000'000'000u);
    return {digits, p, exact};
}

// Precondition: n is at most 4932, the largest power of ten in the finite extended range.
NearestPower nearestPowerOfTen(unsigned n) {
    // 10^n = 5^n * 2^n; round 5^n to 64 significant bits.
    const BigUnsigned five = BigUnsigned::powerOfFive(n);
    const unsigned length = five.bitLength();
    std::uint64_t significand;
    bool exact = true;
    int lowest = 0; // weight of the significand's lowest bit, as a power of two, before 2^n
    // 5^27 has 63 bits and fits; 5^28 has 66 and must be rounded.
    if (length <= 64) {
        significand = five.toUint64() << (64 - length);
        lowest = static_cast<int>(length) - 64;
    } else {
        const unsigned from = length - 64;
        significand = five.bitsFrom(from);
        lowest = static_cast<int>(from);
        const bool round = five.bit(from - 1);
        const bool sticky = five.anyBitBelow(from - 1);
        exact = !round && !sticky;
        if (round && (sticky || (significand & 1) != 0)) {
            ++significand;
            // All ones plus one wraps to zero; the true value 2^64 is written as 2^63 with the
            // weight doubled.
            if (significand == 0) {
                significand = 0x8000000000000000u;
                ++lowest;
            }
        }
    }
    // value = significand * 2^(lowest + n) = significand * 2^(E - 16383 - 63)
    const int biased = lowest + static_cast<int>(n) + 16383 + 63;
    return {rt::Extended::fromBits(static_cast<std::uint16_t>(biased), significand), exact};
}

} // namespace exact
