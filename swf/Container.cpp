#include "Container.h"

#include "ByteReader.h"

#include <lzma.h>
#include <zlib.h>

namespace swf {

QByteArray inflateZlib(const QByteArray& compressed, std::size_t limit, std::string* damage) {
    // A corrupt or cut-off stream: an error, or the output so far when the caller takes it.
    auto stopped = [&](z_stream& z, const std::string& why, QByteArray& out) {
        inflateEnd(&z);
        if (!damage) {
            throw ReadError("zlib: " + why);
        }
        *damage = "zlib: " + why;
        return out;
    };
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        throw ReadError("zlib: cannot initialise");
    }
    QByteArray out;
    const std::size_t chunk = 64 * 1024;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    z.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        const std::size_t have = static_cast<std::size_t>(out.size());
        if (have >= limit) {
            // One byte more than allowed tells a stream that ends exactly at the limit apart.
            unsigned char probe;
            z.next_out = &probe;
            z.avail_out = 1;
            status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_STREAM_END && z.avail_out == 1) {
                break;
            }
            inflateEnd(&z);
            throw ReadError("zlib: data larger than " + std::to_string(limit) + " bytes");
        }
        const std::size_t grow = std::min(chunk, limit - have);
        out.resize(static_cast<qsizetype>(have + grow));
        z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
        z.avail_out = static_cast<uInt>(grow);
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(static_cast<qsizetype>(have + grow - z.avail_out));
        if (status == Z_STREAM_END) {
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            return stopped(z, z.msg ? z.msg : "corrupt stream", out);
        }
        if (status == Z_BUF_ERROR && z.avail_in == 0) {
            return stopped(z, "stream truncated", out);
        }
    }
    inflateEnd(&z);
    return out;
}

namespace {

QByteArray inflateLzma(ByteReader& r, std::uint32_t outSize, std::string& damage) {
    // SWF stores: compressed length (4), the 5 LZMA property bytes, then raw LZMA data. The
    // .lzma ("alone") header liblzma reads is the 5 property bytes and the 64-bit unpacked size.
    r.u32LE();
    const QByteArray props = r.bytes(5);
    QByteArray alone = props;
    for (int i = 0; i < 8; ++i) {
        alone.append(static_cast<char>((std::uint64_t(outSize) >> (8 * i)) & 0xFF));
    }
    alone.append(r.rest());

    lzma_stream s = LZMA_STREAM_INIT;
    // The dictionary the properties ask for is allocated up front: the memory limit refuses
    // forged properties that would ask for gigabytes.
    if (lzma_alone_decoder(&s, 256u * 1024 * 1024) != LZMA_OK) {
        throw ReadError("lzma: cannot initialise");
    }
    QByteArray out(static_cast<qsizetype>(outSize), '\0');
    s.next_in = reinterpret_cast<const uint8_t*>(alone.constData());
    s.avail_in = static_cast<size_t>(alone.size());
    s.next_out = reinterpret_cast<uint8_t*>(out.data());
    s.avail_out = outSize;
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK && s.avail_out > 0) {
        ret = lzma_code(&s, LZMA_FINISH);
    }
    const std::size_t produced = outSize - s.avail_out;
    lzma_end(&s);
    out.resize(static_cast<qsizetype>(produced));
    if (ret != LZMA_OK && ret != LZMA_STREAM_END) {
        damage = ret == LZMA_BUF_ERROR
                     ? std::string("lzma: stream truncated")
                     : "lzma: corrupt stream (error " + std::to_string(int(ret)) + ")";
    }
    return out;
}

} // namespace

Container openContainer(const QByteArray& file) {
    ByteReader r(file);
    if (r.remaining() < 8) {
        throw ReadError("not an SWF file: shorter than its 8-byte header");
    }
    Container c;
    const char sig0 = static_cast<char>(r.u8());
    const char sig1 = static_cast<char>(r.u8());
    const char sig2 = static_cast<char>(r.u8());
    if ((sig0 != 'F' && sig0 != 'C' && sig0 != 'Z') || sig1 != 'W' || sig2 != 'S') {
        throw ReadError("not an SWF file: no FWS, CWS or ZWS signature");
    }
    c.compression = static_cast<Compression>(sig0);
    c.version = r.u8();
    c.declaredLength = r.u32LE();
    if (c.version == 0) {
        throw ReadError("SWF version 0 is not valid");
    }
    switch (c.compression) {
    case Compression::None:
        c.body = r.rest();
        break;
    case Compression::Zlib: {
        // The declared length only bounds the output; a wrong one is tolerated below the cap.
        c.body = inflateZlib(r.rest(), kMaxUncompressedSize - 8, &c.damage);
        break;
    }
    case Compression::Lzma: {
        if (c.declaredLength < 8) {
            throw ReadError("LZMA movie declares a length below its header");
        }
        if (c.declaredLength > kMaxUncompressedSize) {
            throw ReadError("movie too large: " + std::to_string(c.declaredLength) +
                            " bytes uncompressed, the limit is " +
                            std::to_string(kMaxUncompressedSize));
        }
        c.body = inflateLzma(r, c.declaredLength - 8, c.damage);
        break;
    }
    }
    if (!c.damage.empty()) {
        if (c.body.isEmpty()) {
            throw ReadError(c.damage);
        }
        c.warnings.push_back(c.damage + " after " + std::to_string(c.body.size()) +
                             " bytes of the movie; it ends there");
    }
    const std::uint64_t actual = std::uint64_t(c.body.size()) + 8;
    if (actual != c.declaredLength) {
        c.warnings.push_back("header declares " + std::to_string(c.declaredLength) +
                             " bytes, the movie has " + std::to_string(actual));
    }
    return c;
}

} // namespace swf
