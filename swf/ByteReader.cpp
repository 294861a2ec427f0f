#include "ByteReader.h"

#include <cstring>

namespace swf {

void ByteReader::fail(std::size_t n, const char* what) const {
    throw ReadError(std::string("truncated ") + what + ": " + std::to_string(n) +
                    " bytes needed at offset " + std::to_string(pos_) + ", " +
                    std::to_string(size_ - pos_) + " left");
}

float ByteReader::f32LE() {
    const std::uint32_t bits = u32LE();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

QByteArray ByteReader::cString() {
    const void* end = std::memchr(data_ + pos_, 0, size_ - pos_);
    if (!end) {
        throw ReadError("unterminated string at offset " + std::to_string(pos_));
    }
    const std::size_t n = static_cast<const std::uint8_t*>(end) - (data_ + pos_);
    QByteArray s(reinterpret_cast<const char*>(data_ + pos_), static_cast<qsizetype>(n));
    pos_ += n + 1;
    return s;
}

QByteArray ByteReader::bytes(std::size_t n) {
    need(n, "block");
    QByteArray b(reinterpret_cast<const char*>(data_ + pos_), static_cast<qsizetype>(n));
    pos_ += n;
    return b;
}

void ByteReader::skip(std::size_t n) {
    need(n, "block");
    pos_ += n;
}

ByteReader ByteReader::sub(std::size_t n) {
    need(n, "block");
    ByteReader r(data_ + pos_, n);
    pos_ += n;
    return r;
}

std::uint32_t BitReader::ub(unsigned bits) {
    if (bits > 32) {
        throw ReadError("bit field wider than 32 bits");
    }
    const std::size_t available = (bytes_.size_ - bytes_.pos_) * 8 - bitPos_;
    if (bits > available) {
        throw ReadError("truncated bit field: " + std::to_string(bits) + " bits needed at offset " +
                        std::to_string(bytes_.pos_));
    }
    std::uint64_t v = 0;
    for (unsigned i = 0; i < bits; ++i) {
        const std::size_t at = bytes_.pos_ + bitPos_ / 8;
        const unsigned shift = 7 - bitPos_ % 8;
        v = (v << 1) | ((bytes_.data_[at] >> shift) & 1u);
        ++bitPos_;
    }
    return static_cast<std::uint32_t>(v);
}

std::int32_t BitReader::sb(unsigned bits) {
    const std::uint32_t v = ub(bits);
    if (bits == 0) {
        return 0;
    }
    if (bits < 32 && (v & (1u << (bits - 1)))) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(v) - (std::int64_t(1) << bits));
    }
    return static_cast<std::int32_t>(v);
}

void BitReader::align() {
    bytes_.pos_ += (bitPos_ + 7) / 8;
    bitPos_ = 0;
}

} // namespace swf
