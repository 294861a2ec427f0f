/*
 * Renders values and UTF-16 texts for test output and makes the random 80-bit numbers the tests
 * sample. The random functions draw from an engine the caller owns and keep no state of their own,
 * so an engine started from the same seed yields the same numbers again. randomFinite chooses a
 * kind of number by weight, builds zeros and denormals itself and leaves the rest to randomNormal.
 * The seed is settled once per process and printed, so that a failing run can be repeated.
 */
#include "TestSupport.h"

#include "Exception.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace rt {
void PrintTo(const Extended& value, std::ostream* out) {
    *out << testing_support::hexBits(value);
}
} // namespace rt

namespace testing_support {

std::uint64_t sampleSeed() {
    // The static local runs its initializer on the first call, so the environment is read and the
    // line printed once.
    static const std::uint64_t seed = [] {
        std::uint64_t value = 20240611;
        if (const char* text = std::getenv("QUVANTEL_TEST_SEED")) {
            // Base 0 accepts the C prefixes: "0x10" is 16 and "010" is 8. Text without a leading
            // number gives 0.
            value = std::strtoull(text, nullptr, 0);
        }
        std::cout << "random sample seed: " << value << " (set QUVANTEL_TEST_SEED to change)\n";
        return value;
    }();
    return seed;
}

std::string describe(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // The longest result, a backslash, a 'u' and four digits, takes 7 bytes with its
            // terminator.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out;
}

std::string caseName(std::u16string_view text) {
    if (text.empty()) {
        return "Empty";
    }
    std::string out;
    // Sets a spelled-out word between underscores without doubling them: " -7" grows as "Space_",
    // "Space_Minus_", "Space_Minus_7".
    const auto word = [&out](const char* w) {
        if (!out.empty() && out.back() != '_') {
            out += '_';
        }
        out += w;
        out += '_';
    };
    for (const char16_t c : text) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
            out += static_cast<char>(c);
        } else if (c == u' ') {
            word("Space");
        } else if (c == u'-') {
            word("Minus");
        } else if (c == u'+') {
            word("Plus");
        } else if (c == u'$') {
            word("Dollar");
        } else if (c == u'.') {
            word("Point");
        } else if (c == u',') {
            word("Comma");
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "u%04X", static_cast<unsigned>(c));
            word(escape);
        }
    }
    // Drops the separator a final word leaves behind, so "$" ends as "Dollar".
    while (out.size() > 1 && out.back() == '_') {
        out.pop_back();
    }
    return out;
}

std::string hexBits(const rt::Extended& value) {
    char text[24];
    std::snprintf(text, sizeof text, "%04X %016llX", static_cast<unsigned>(value.signExponent()),
                  static_cast<unsigned long long>(value.significand()));
    return text;
}

namespace {

std::uint64_t randomSignificand(std::mt19937_64& random) {
    // Mostly full random bits; sometimes a short significand (many trailing zeros), which makes
    // exact products, halfway cases and short decimal expansions.
    std::uint64_t bits = random();
    if (random() % 4 == 0) {
        // keep is 1 to 40, so the shift below is 24 to 63 and stays under the width of the type.
        const unsigned keep = 1 + static_cast<unsigned>(random() % 40);
        bits &= ~std::uint64_t{0} << (64 - keep);
    }
    return bits;
}

} // namespace

rt::Extended randomNormal(std::mt19937_64& random, int low, int high) {
    const auto span = static_cast<std::uint64_t>(high - low + 1);
    const int biased = low + static_cast<int>(random() % span);
    const std::uint16_t sign = random() % 2 != 0 ? 0x8000 : 0;
    // A normal number needs its top significand bit set; the random bits alone would leave it
    // clear half the time.
    return rt::Extended::fromBits(static_cast<std::uint16_t>(sign | biased),
                                  randomSignificand(random) | 0x8000000000000000u);
}

rt::Extended randomFinite(std::mt19937_64& random) {
    // The weights in percent: 1 zero, 7 denormal, 6 near the smallest exponents, 6 near the
    // largest, 30 around 1.0 and 50 over the whole range.
    const std::uint64_t kind = random() % 100;
    if (kind < 1) {
        return rt::Extended::fromBits(random() % 2 != 0 ? 0x8000 : 0, 0);
    }
    if (kind < 8) {
        const std::uint16_t sign = random() % 2 != 0 ? 0x8000 : 0;
        const unsigned length = 1 + static_cast<unsigned>(random() % 63);
        std::uint64_t significand = randomSignificand(random) >> (64 - length);
        // Fixes the length at exactly 1 to 63 bits. Bit 63 stays clear, as a denormal requires.
        significand |= std::uint64_t{1} << (length - 1);
        return rt::Extended::fromBits(sign, significand);
    }
    if (kind < 14) {
        return randomNormal(random, 1, 80);
    }
    if (kind < 20) {
        return randomNormal(random, 0x7FFE - 80, 0x7FFE);
    }
    if (kind < 50) {
        return randomNormal(random, 0x3FFF - 100, 0x3FFF + 100);
    }
    return randomNormal(random, 1, 0x7FFE);
}

} // namespace testing_support
