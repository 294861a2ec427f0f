// The runtime side by side with the libraries, on the same inputs in one run:
//   integer text against std::from_chars and strtol, on valid decimal texts and on a mix of
//   decimal, hexadecimal, spaced and invalid texts (from_chars and strtol read them their own
//   way; invalid texts cost the runtime a thrown failure, hence also tryParseInteger);
//   real output against snprintf("%.15Lg") on the same quotients of random int32 pairs.
// Goals: integer text at least as fast as std::from_chars on valid decimal texts, real output at
// least twice as fast as snprintf.

#include "Exception.h"
#include "Extended.h"
#include "IntegerText.h"
#include "RealOutput.h"
#include "RealQuotient.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t inputCount = 4096;

struct Texts {
    std::vector<std::u16string> wide;
    std::vector<std::string> narrow;

    void add(const std::string& text) {
        narrow.push_back(text);
        wide.emplace_back(text.begin(), text.end());
    }
};

// A random int32 of any magnitude: a random pattern shifted right by 0-31 bits, either sign.
std::int32_t randomValue(std::mt19937_64& random) {
    const auto pattern = static_cast<std::uint32_t>(random()) >> (random() % 32);
    return static_cast<std::int32_t>(random() % 2 != 0 ? 0u - pattern : pattern);
}

const Texts& decimalTexts() {
    static const Texts texts = [] {
        Texts t;
        std::mt19937_64 random(1);
        for (std::size_t i = 0; i < inputCount; ++i) {
            t.add(std::to_string(randomValue(random)));
        }
        return t;
    }();
    return texts;
}

const Texts& mixedTexts() {
    static const Texts texts = [] {
        Texts t;
        std::mt19937_64 random(2);
        char buffer[32];
        for (std::size_t i = 0; i < inputCount; ++i) {
            const std::int32_t v = randomValue(random);
            switch (random() % 8) {
            case 0:
                std::snprintf(buffer, sizeof buffer, "$%X", static_cast<std::uint32_t>(v));
                t.add(buffer);
                break;
            case 1:
                std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<std::uint32_t>(v));
                t.add(buffer);
                break;
            case 2:
                t.add("  " + std::to_string(v));
                break;
            case 3:
                t.add(std::to_string(v) + (random() % 2 != 0 ? " " : "x"));
                break;
            case 4:
                t.add(random() % 2 != 0 ? "" : std::to_string(std::int64_t{v} * 1000 + 1));
                break;
            default:
                t.add(std::to_string(v));
                break;
            }
        }
        return t;
    }();
    return texts;
}

void IntegerText(benchmark::State& state, const Texts& texts) {
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (const std::u16string& text : texts.wide) {
            try {
                sum += rt::parseInteger(text);
            } catch (const rt::EConvertError&) {
                --sum;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.wide.size()));
}

void TryIntegerText(benchmark::State& state, const Texts& texts) {
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (const std::u16string& text : texts.wide) {
            const std::optional<std::int32_t> value = rt::tryParseInteger(text);
            sum += value ? *value : -1;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.wide.size()));
}

void FromChars(benchmark::State& state, const Texts& texts) {
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (const std::string& text : texts.narrow) {
            std::int32_t value = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            sum += error == std::errc() && end == text.data() + text.size() ? value : -1;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.narrow.size()));
}

void Strtol(benchmark::State& state, const Texts& texts) {
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (const std::string& text : texts.narrow) {
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(text.c_str(), &end, 0);
            const bool valid = errno == 0 && *end == '\0' && end != text.c_str() &&
                               value >= INT32_MIN && value <= INT32_MAX;
            sum += valid ? value : -1;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.narrow.size()));
}

const std::vector<rt::Extended>& quotients() {
    static const std::vector<rt::Extended> values = [] {
        std::vector<rt::Extended> v;
        std::mt19937_64 random(3);
        while (v.size() < inputCount) {
            const std::int32_t a = randomValue(random);
            const std::int32_t b = randomValue(random);
            if (b != 0) {
                v.push_back(rt::realQuotient(a, b));
            }
        }
        return v;
    }();
    return values;
}

long double toLongDouble(const rt::Extended& x) {
    const int biased = x.biasedExponent() == 0 ? 1 : x.biasedExponent();
    const long double magnitude =
        std::ldexp(static_cast<long double>(x.significand()), biased - 16383 - 63);
    return x.isNegative() ? -magnitude : magnitude;
}

void RealOutput(benchmark::State& state) {
    const std::vector<rt::Extended>& values = quotients();
    std::size_t length = 0;
    for (auto _ : state) {
        for (const rt::Extended& x : values) {
            length += rt::formatReal(x, u'.').size();
        }
    }
    benchmark::DoNotOptimize(length);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void Snprintf(benchmark::State& state) {
    std::vector<long double> values;
    for (const rt::Extended& x : quotients()) {
        values.push_back(toLongDouble(x));
    }
    std::size_t length = 0;
    char buffer[64];
    for (auto _ : state) {
        for (const long double x : values) {
            length += static_cast<std::size_t>(std::snprintf(buffer, sizeof buffer, "%.15Lg", x));
        }
    }
    benchmark::DoNotOptimize(length);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

BENCHMARK_CAPTURE(IntegerText, ValidDecimal, decimalTexts());
BENCHMARK_CAPTURE(FromChars, ValidDecimal, decimalTexts());
BENCHMARK_CAPTURE(Strtol, ValidDecimal, decimalTexts());
BENCHMARK_CAPTURE(IntegerText, Mixed, mixedTexts());
BENCHMARK_CAPTURE(TryIntegerText, Mixed, mixedTexts());
BENCHMARK_CAPTURE(FromChars, Mixed, mixedTexts());
BENCHMARK_CAPTURE(Strtol, Mixed, mixedTexts());
BENCHMARK(RealOutput);
BENCHMARK(Snprintf);

} // namespace

BENCHMARK_MAIN();
