#pragma once

#include "SoundTags.h"

#include <memory>
#include <string>
#include <vector>

struct SwrContext;

namespace swf::sound {

// Turns the bytes of one sound, or of a stream's blocks one after another, into samples: float,
// -1..1, interleaved in the format's channels, at the rate of the format (for MP3, of its
// frames). Uncompressed sound is converted here; ADPCM, MP3, Nellymoser and Speex go through
// libavcodec. MP3 is cut into its frames here, each frame handed to the decoder whole.
class Decoder {
public:
    virtual ~Decoder() = default;
    // Null, with the reason, when the codec is not available.
    static std::unique_ptr<Decoder> create(const SoundFormat& format, std::string* error);

    // Appends what `data` decodes to. False, with the reason, when the codec refuses it; what
    // decoded before the damage is kept.
    virtual bool decode(const QByteArray& data, std::vector<float>& out, std::string* error) = 0;
    // Forgets the stream so far (a stream that starts over at another block).
    virtual void reset() = 0;
    virtual int rate() const = 0;
    virtual int channels() const = 0;
};

// Converts interleaved float samples from one rate to another (libswresample), keeping the
// channels; equal rates pass through untouched.
class Resampler {
public:
    Resampler(int inRate, int outRate, int channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Appends the converted samples; `flush` also empties the filter's delay (the sound's end).
    void convert(const float* in, std::size_t frames, std::vector<float>& out, bool flush = false);
    void reset();
    bool passesThrough() const { return inRate_ == outRate_; }

private:
    SwrContext* context_ = nullptr;
    int inRate_, outRate_, channels_;
};

// Where a run of MP3 frames splits: the byte length of the frame whose header starts at `p`,
// or 0 when no Layer III frame header is there.
//   FF FB 90 64 (MPEG-1, 128 kbit/s, 44.1 kHz, no padding) -> 144 * 128000 / 44100 = 417
//   FF F3 52 C4 (MPEG-2, 32 kbit/s, 22.05 kHz, padding)    -> 72 * 32000 / 22050 + 1 = 105
int mp3FrameLength(const unsigned char* p, std::size_t available);

} // namespace swf::sound
