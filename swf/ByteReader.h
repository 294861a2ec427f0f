#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <QByteArray>

namespace swf {

// Every failure to read the file: a truncated field, a count that does not fit, a corrupt stream.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A bounded little-endian reader over bytes it does not own. A read either succeeds whole and
// advances, or throws ReadError and leaves the position where it was.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit ByteReader(const QByteArray& bytes)
        : data_(reinterpret_cast<const std::uint8_t*>(bytes.constData())),
          size_(static_cast<std::size_t>(bytes.size())) {}

    std::size_t position() const { return pos_; }
    std::size_t size() const { return size_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ == size_; }

    std::uint8_t u8() {
        need(1, "byte");
        return data_[pos_++];
    }
    std::uint16_t u16LE() {
        need(2, "16-bit field");
        const auto v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::int16_t s16LE() { return static_cast<std::int16_t>(u16LE()); }
    std::uint32_t u32LE() {
        need(4, "32-bit field");
        const std::uint32_t v = std::uint32_t(data_[pos_]) | (std::uint32_t(data_[pos_ + 1]) << 8) |
                                (std::uint32_t(data_[pos_ + 2]) << 16) |
                                (std::uint32_t(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    std::int32_t s32LE() { return static_cast<std::int32_t>(u32LE()); }
    // 8.8 signed fixed point, as frame rates and some scales are stored.
    double fixed8LE() { return s16LE() / 256.0; }
    // 16.16 signed fixed point.
    double fixed16LE() { return s32LE() / 65536.0; }
    float f32LE();

    // A NUL-terminated string; the terminator is consumed, not returned.
    QByteArray cString();
    // Exactly n bytes, copied.
    QByteArray bytes(std::size_t n);
    // Everything that is left, copied.
    QByteArray rest() { return bytes(remaining()); }
    void skip(std::size_t n);
    // A reader over the next n bytes; this reader moves past them.
    ByteReader sub(std::size_t n);

    const std::uint8_t* current() const { return data_ + pos_; }

private:
    // The bounds check is inline; only its failure is a call.
    void need(std::size_t n, const char* what) const {
        if (n > size_ - pos_) [[unlikely]] {
            fail(n, what);
        }
    }
    [[noreturn]] void fail(std::size_t n, const char* what) const;

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    friend class BitReader;
};

// Reads bit fields most significant bit first from a ByteReader's current byte on. When it goes
// out of scope (or align() is called) the byte reader moves to the byte after the last bit used.
class BitReader {
public:
    explicit BitReader(ByteReader& bytes) : bytes_(bytes) {}
    ~BitReader() { align(); }
    BitReader(const BitReader&) = delete;
    BitReader& operator=(const BitReader&) = delete;

    std::uint32_t ub(unsigned bits);
    std::int32_t sb(unsigned bits);
    // Signed 16.16 fixed point in the given number of bits.
    double fb(unsigned bits) { return sb(bits) / 65536.0; }
    bool flag() { return ub(1) != 0; }
    void align();

private:
    ByteReader& bytes_;
    std::size_t bitPos_ = 0; // bits used after bytes_.pos_
};

} // namespace swf
