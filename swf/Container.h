#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>

namespace swf {

// The outer layer of an SWF file: the 8-byte signature and length, then the body (frame rect,
// rate, count and tags), which "CWS" stores as a zlib stream and "ZWS" as LZMA.
// How the body is stored, by the signature's first letter.
enum class Compression : char { None = 'F', Zlib = 'C', Lzma = 'Z' };

struct Container {
    Compression compression = Compression::None;
    int version = 0;
    std::uint32_t declaredLength = 0; // whole file, uncompressed, as the header states it
    QByteArray body;                  // everything after the 8-byte header, uncompressed
    std::vector<std::string> warnings;
    // Why the compressed body stops early (corrupt or cut off), empty when it is whole. The body
    // then holds what came before the damage, and the movie ends there, as a movie cut short
    // ends at its last whole tag.
    std::string damage;
};

// The largest uncompressed movie accepted. Real movies of the era are a few MiB; the cap keeps
// a forged length or a decompression bomb from exhausting memory.
inline constexpr std::uint32_t kMaxUncompressedSize = 128u * 1024 * 1024;

// Throws ReadError: not an SWF, version 0, a compressed body that yields nothing or would grow
// past the cap.
Container openContainer(const QByteArray& file);

// Inflates a zlib stream of at most `limit` output bytes. Throws ReadError when the stream would
// grow past the limit, and when it is corrupt or truncated, unless `damage` is given: then what
// came before the damage is returned and `damage` says what stopped it.
QByteArray inflateZlib(const QByteArray& compressed, std::size_t limit,
                       std::string* damage = nullptr);

} // namespace swf
