#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// UTF-16 <-> UTF-8. Unpaired surrogates become U+FFFD on the way to UTF-8; invalid UTF-8
// becomes U+FFFD on the way back, one byte at a time.
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

// The code point starting at text[at]: a high surrogate followed by a low one is read as the
// pair, any other unit (a lone surrogate included) as it stands; `at` moves past what was read.
// Precondition: at < text.size().
char32_t nextCodePoint(std::u16string_view text, std::size_t& at);

// The UTF-8 sequence starting at text[at], in its shortest form, not a surrogate and not past
// U+10FFFF; `at` moves past it. No value, and `at` unchanged, when the bytes are not one.
// Precondition: at < text.size().
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& at);

// Appends c (at most U+10FFFF) in UTF-16: a surrogate pair beyond the BMP.
void appendUtf16(std::u16string& out, char32_t c);

} // namespace rt
