#pragma once

#include <cstdint>

namespace rt {

// 32-bit two's-complement sums, differences and products that wrap silently, computed on
// unsigned values so that overflow is defined (the conversion back is modulo 2^32 in C++20).
//   wrappingAdd(2147483647, 1)        -> -2147483648
//   wrappingSub(-2147483648, 1)       -> 2147483647
//   wrappingMul(65536, 65536)         -> 0
//   wrappingMul(-2147483648, -1)      -> -2147483648
//   wrappingSub(0, -2147483648)       -> -2147483648
//   wrappingMul(123456789, 987654321) -> -67153019
constexpr std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrappingSub(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrappingMul(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

} // namespace rt
