#pragma once

// Sound tags for the test movies, on top of SwfBuilder.h: tones with known samples, the sound
// info record, event sounds and stream heads and blocks.

#include "SwfBuilder.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace swftest {

// Codec numbers and rate indices of the format.
enum { PcmNative = 0, Adpcm = 1, Mp3 = 2, PcmLittle = 3 };
enum { Rate5k = 0, Rate11k = 1, Rate22k = 2, Rate44k = 3 };

// Mono 16-bit little-endian samples.
inline QByteArray pcm16(const std::vector<int>& samples) {
    QByteArray out;
    for (int s : samples) {
        out += u16(s & 0xFFFF);
    }
    return out;
}

// A saw tone whose every sample differs from its neighbours: -12000, -11950, ... for `n` samples.
inline std::vector<int> sawTone(int n, int step = 50, int low = -12000) {
    std::vector<int> v;
    v.reserve(n);
    for (int i = 0; i < n; ++i) {
        v.push_back(low + (i * step) % 24000);
    }
    return v;
}

inline QByteArray soundFormat(int codec, int rate, bool sixteenBit, bool stereo) {
    return Bits().put(codec, 4).put(rate, 2).put(sixteenBit, 1).put(stereo, 1).bytes();
}

// DefineSound.
inline QByteArray defineSound(int id, int codec, int rate, bool sixteenBit, bool stereo,
                              std::uint32_t sampleCount, const QByteArray& data) {
    return tag(14, u16(id) + soundFormat(codec, rate, sixteenBit, stereo) + u32(sampleCount) + data,
               true);
}

struct Envelope {
    std::uint32_t position44;
    int left, right;
};

struct SoundInfo {
    bool stop = false;
    bool noMultiple = false;
    std::optional<std::uint32_t> inPoint, outPoint;
    std::optional<int> loops;
    std::vector<Envelope> envelope;
};

inline QByteArray soundInfo(const SoundInfo& i) {
    QByteArray out = Bits()
                         .put(0, 2)
                         .put(i.stop, 1)
                         .put(i.noMultiple, 1)
                         .put(!i.envelope.empty(), 1)
                         .put(i.loops.has_value(), 1)
                         .put(i.outPoint.has_value(), 1)
                         .put(i.inPoint.has_value(), 1)
                         .bytes();
    if (i.inPoint) {
        out += u32(*i.inPoint);
    }
    if (i.outPoint) {
        out += u32(*i.outPoint);
    }
    if (i.loops) {
        out += u16(*i.loops);
    }
    if (!i.envelope.empty()) {
        out += u8(static_cast<int>(i.envelope.size()));
        for (const Envelope& e : i.envelope) {
            out += u32(e.position44) + u16(e.left) + u16(e.right);
        }
    }
    return out;
}

inline QByteArray startSound(int id, const SoundInfo& info = {}) {
    return tag(15, u16(id) + soundInfo(info));
}

// SoundStreamHead (code 18) or SoundStreamHead2 (45), playing as it streams.
inline QByteArray streamHead(int codec, int rate, bool sixteenBit, bool stereo, int samplesPerFrame,
                             int code = 18) {
    return tag(code, u8((rate << 2) | (sixteenBit << 1) | stereo) +
                         soundFormat(codec, rate, sixteenBit, stereo) + u16(samplesPerFrame));
}

inline QByteArray streamBlock(const QByteArray& data) {
    return tag(19, data, true);
}

// DefineButtonSound with one sound for each of the four changes (0: none), each played plain.
inline QByteArray defineButtonSound(int buttonId, const std::vector<int>& sounds) {
    QByteArray body = u16(buttonId);
    for (int id : sounds) {
        body += u16(id);
        if (id != 0) {
            body += soundInfo({});
        }
    }
    return tag(17, body);
}

} // namespace swftest
