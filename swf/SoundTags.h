#pragma once

#include "ByteReader.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace swf {

// The sound tags of the movie model, as stored; swf/sound/ decodes and mixes them.
// Positions of in and out points and of envelope points count samples at 44.1 kHz, whatever the
// sound's own rate (one sample of a 5.5 kHz sound is 8 of them).

enum class SoundCodec : std::uint8_t {
    PcmNative = 0, // uncompressed in the byte order of the machine that wrote it (Intel's)
    Adpcm = 1,
    Mp3 = 2,
    PcmLittle = 3,
    Nelly16k = 4,
    Nelly8k = 5,
    Nellymoser = 6,
    Speex = 11,
};

struct SoundFormat {
    SoundCodec codec = SoundCodec::PcmLittle;
    int rate = 5512; // 5512, 11025, 22050, 44100 (the codec may fix its own)
    bool sixteenBit = true;
    bool stereo = false;
    // The rate the decoded samples come at: Nellymoser 8/16 kHz and Speex ignore the rate field.
    int decodedRate() const;
    int channels() const { return stereo ? 2 : 1; }
};

// DefineSound.
struct SoundDefinition {
    SoundFormat format;
    std::uint32_t sampleCount = 0; // per channel, at the sound's rate
    std::int16_t seekSamples = 0;  // MP3: decoded samples before the sound begins
    QByteArray data;               // the codec's bytes (for MP3 after the seek field)
};

struct EnvelopePoint {
    std::uint32_t position44 = 0;
    std::uint16_t left = 32768, right = 32768; // 0..32768
};

// SOUNDINFO: how a StartSound or a button plays its sound.
struct SoundInfo {
    bool stop = false;       // stops every instance of the sound instead
    bool noMultiple = false; // not started when it is already sounding
    std::optional<std::uint32_t> inPoint, outPoint;
    int loops = 1;
    std::vector<EnvelopePoint> envelope;
};

// StartSound (by id) or StartSound2 (by class name, which only a script's symbol table ties to
// a sound; such a start sounds nothing).
struct SoundStart {
    std::uint16_t soundId = 0;
    QByteArray className;
    SoundInfo info;
};

// SoundStreamHead and SoundStreamHead2: the timeline's stream sound.
struct StreamHead {
    SoundFormat playback;
    SoundFormat stream;
    int samplesPerFrame = 0; // average, at the stream's rate
    int latencySeek = 0;     // MP3
};

// SoundStreamBlock. For MP3 the block's samples and seek come first.
struct StreamBlock {
    int sampleCount = 0; // MP3: samples this block carries, per channel
    int seekSamples = 0; // MP3: samples to drop when playing starts at this block
    QByteArray data;
};

// DefineButtonSound: a sound for each change of the pointer over the button, in this order.
enum class ButtonTransition { OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp };

struct ButtonSound {
    std::uint16_t soundId = 0; // 0 none
    SoundInfo info;
};
using ButtonSounds = std::array<ButtonSound, 4>;

SoundFormat readSoundFormat(BitReader& bits);
SoundInfo readSoundInfo(ByteReader& t);
// Each reads the whole body of its tag (after an id where the tag has one).
SoundDefinition readDefineSound(ByteReader& t);
SoundStart readStartSound(ByteReader& t, bool byClassName);
StreamHead readStreamHead(ByteReader& t);
StreamBlock readStreamBlock(ByteReader& t, const StreamHead* head);
ButtonSounds readButtonSounds(ByteReader& t);

} // namespace swf
