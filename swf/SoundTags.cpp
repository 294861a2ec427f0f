#include "SoundTags.h"

#include <string>

namespace swf {

namespace {

constexpr int kRates[4] = {5512, 11025, 22050, 44100};

// An envelope has at most 255 points (an 8-bit count), each of 8 bytes: the count is checked
// against the bytes left before anything is reserved.
constexpr std::size_t kEnvelopePointSize = 8;

void checkCodec(SoundCodec codec) {
    switch (codec) {
    case SoundCodec::PcmNative:
    case SoundCodec::Adpcm:
    case SoundCodec::Mp3:
    case SoundCodec::PcmLittle:
    case SoundCodec::Nelly16k:
    case SoundCodec::Nelly8k:
    case SoundCodec::Nellymoser:
    case SoundCodec::Speex:
        return;
    }
    throw ReadError("unknown sound format " + std::to_string(static_cast<int>(codec)));
}

} // namespace

int SoundFormat::decodedRate() const {
    switch (codec) {
    case SoundCodec::Nelly16k:
    case SoundCodec::Speex:
        return 16000;
    case SoundCodec::Nelly8k:
        return 8000;
    default:
        return rate;
    }
}

SoundFormat readSoundFormat(BitReader& bits) {
    SoundFormat f;
    f.codec = static_cast<SoundCodec>(bits.ub(4));
    f.rate = kRates[bits.ub(2)];
    f.sixteenBit = bits.flag();
    f.stereo = bits.flag();
    return f;
}

SoundInfo readSoundInfo(ByteReader& t) {
    SoundInfo info;
    bool hasEnvelope = false, hasLoops = false, hasOut = false, hasIn = false;
    {
        BitReader bits(t);
        bits.ub(2);
        info.stop = bits.flag();
        info.noMultiple = bits.flag();
        hasEnvelope = bits.flag();
        hasLoops = bits.flag();
        hasOut = bits.flag();
        hasIn = bits.flag();
    }
    if (hasIn) {
        info.inPoint = t.u32LE();
    }
    if (hasOut) {
        info.outPoint = t.u32LE();
    }
    if (hasLoops) {
        info.loops = t.u16LE();
    }
    if (hasEnvelope) {
        const std::size_t count = t.u8();
        if (count * kEnvelopePointSize > t.remaining()) {
            throw ReadError("sound envelope of " + std::to_string(count) + " points, " +
                            std::to_string(t.remaining()) + " bytes left");
        }
        info.envelope.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            EnvelopePoint p;
            p.position44 = t.u32LE();
            p.left = t.u16LE();
            p.right = t.u16LE();
            info.envelope.push_back(p);
        }
    }
    return info;
}

SoundDefinition readDefineSound(ByteReader& t) {
    SoundDefinition s;
    {
        BitReader bits(t);
        s.format = readSoundFormat(bits);
    }
    checkCodec(s.format.codec);
    s.sampleCount = t.u32LE();
    if (s.format.codec == SoundCodec::Mp3) {
        s.seekSamples = t.s16LE();
    }
    s.data = t.rest();
    return s;
}

SoundStart readStartSound(ByteReader& t, bool byClassName) {
    SoundStart start;
    if (byClassName) {
        start.className = t.cString();
    } else {
        start.soundId = t.u16LE();
    }
    start.info = readSoundInfo(t);
    return start;
}

StreamHead readStreamHead(ByteReader& t) {
    StreamHead h;
    {
        BitReader bits(t);
        bits.ub(4); // reserved; the playback format has no codec of its own
        h.playback.rate = kRates[bits.ub(2)];
        h.playback.sixteenBit = bits.flag();
        h.playback.stereo = bits.flag();
        h.stream = readSoundFormat(bits);
    }
    checkCodec(h.stream.codec);
    h.samplesPerFrame = t.u16LE();
    // Some writers leave the latency out of an MP3 head; it is taken as 0 then.
    if (h.stream.codec == SoundCodec::Mp3 && t.remaining() >= 2) {
        h.latencySeek = t.s16LE();
    }
    return h;
}

StreamBlock readStreamBlock(ByteReader& t, const StreamHead* head) {
    StreamBlock b;
    if (head && head->stream.codec == SoundCodec::Mp3) {
        b.sampleCount = t.u16LE();
        b.seekSamples = t.s16LE();
    }
    b.data = t.rest();
    return b;
}

ButtonSounds readButtonSounds(ByteReader& t) {
    ButtonSounds sounds;
    for (ButtonSound& s : sounds) {
        // A button may leave out the sounds of the later changes.
        if (t.atEnd()) {
            break;
        }
        s.soundId = t.u16LE();
        if (s.soundId != 0) {
            s.info = readSoundInfo(t);
        }
    }
    return sounds;
}

} // namespace swf
