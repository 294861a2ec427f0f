#pragma once

#include "SoundEvents.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace swf::sound {

class Decoder;
class Resampler;

// How a clip's sounds reach the two sides, as a Sound object sets it (levels 0..1):
// left out = left * leftToLeft + right * rightToLeft, right out = right * rightToRight + left *
// leftToRight. A mono sound is the same on both sides before this.
struct SoundTransform {
    float leftToLeft = 1, leftToRight = 0, rightToRight = 1, rightToLeft = 0;
};

// The sounds of one playing movie, mixed to the output's rate and channels as 16-bit samples.
//
// Event sounds are decoded once, when first started, and kept at the output rate. A start plays
// the sound from its in point to its out point (44.1 kHz positions), `loops` times; its envelope
// scales each side from the time the start has played (44.1 kHz positions counted across loops,
// linear between points, the first level before the first point and the last after the last).
// A start with "stop" ends every instance of the sound; one with "no multiple" does nothing while
// the sound is sounding.
//
// Streams are one per clip: each block is decoded as its frame is entered and queued behind what
// is still to play; a block that restarts the stream drops what was queued, starts the decoder
// afresh and skips the block's seek samples (the MP3 encoder's delay, or the part of the block
// that belongs to an earlier frame).
//
// The root timeline's stream paces its frames: once a frame is entered (frameEntered), the next
// is due when the stream has played up to that frame's place in it (frames since the stream
// started at the movie's frame rate; the head's samples a frame are a rounded figure), or has
// played all it was given, whichever comes first; a frame without a block waits only for what is
// still queued. A stream whose blocks carry less than their frames thus plays on without gaps, its
// frames shorter; one whose blocks carry more has its frames come due at once until the timeline is
// back in step. Without a root stream, or with nothing of it queued, the frame rate alone paces the
// frames.
//
// Mixing adds every sounding channel and clips the sum to the 16-bit range. A codec that is
// missing or refuses its bytes leaves that sound silent, with a warning.
class Mixer {
public:
    // The sounds the events point to must outlive the mixer.
    Mixer(int rate, int channels);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void handle(const SoundEvent& event);
    // Writes `frames` frames of interleaved samples and moves every channel on by as much.
    void mix(std::int16_t* out, std::size_t frames);
    void stopAll();
    // The movie's frame rate, by which the stream's place for each frame is counted.
    void setFrameRate(double fps) { frameRate_ = fps; }
    // The player entered a frame (after its events were handled).
    void frameEntered();
    // Output frames until the next frame is due, by the root stream; none when the stream does
    // not pace the timeline now. A player that hands the mixed sound to a device keeps `ahead`
    // frames of the stream queued, beyond what the device has taken, so that it never runs dry.
    std::optional<std::size_t> framesUntilNextFrame(std::size_t ahead = 0) const;
    // The volume and pan of what a clip (0: the root) starts; for the script Sound object.
    // clip -1: the whole movie's, applied to the sum of everything.
    void setClipTransform(int clip, const SoundTransform& transform);
    // Script starts (events with a token) that ended since the last call: played to their end
    // (`completed`), or stopped.
    struct Ended {
        int token = 0;
        bool completed = false;
    };
    std::vector<Ended> takeEnded() { return std::exchange(ended_, {}); }

    int rate() const { return rate_; }
    int channels() const { return outChannels_; }
    // Something sounds, or is queued to.
    bool sounding() const;
    // Warnings met since the last call, each once per sound or stream.
    std::vector<std::string> takeWarnings();

private:
    struct Decoded {
        std::vector<float> samples; // at the output rate
        int channels = 1;
    };
    struct Channel {
        const SoundDefinition* id = nullptr;
        int clip = 0;
        std::shared_ptr<const Decoded> sound;
        SoundInfo info;
        std::size_t begin = 0, span = 0; // output frames
        std::uint64_t total = 0, played = 0;
        int token = 0;
    };
    struct Stream;

    std::shared_ptr<const Decoded> decoded(const SoundDefinition* sound);
    void start(const SoundEvent& event);
    void streamBlock(const SoundEvent& event);
    void warn(std::string text);
    // Removes the channels `gone` picks, telling script starts among them as ended.
    template <class Pred> void removeChannels(Pred gone, bool completed);

    int rate_;
    int outChannels_;
    std::map<const SoundDefinition*, std::shared_ptr<const Decoded>> sounds_;
    std::vector<Channel> channels_;
    std::map<int, std::unique_ptr<Stream>> streams_;
    std::map<int, SoundTransform> transforms_;
    std::vector<std::string> warnings_;
    std::vector<Ended> ended_;
    std::vector<double> left_, right_;
    // The root stream's pace since it (re)started: frames entered and output frames mixed; the
    // movie's frame rate (0: unknown, the stream's queue alone paces).
    std::uint64_t paceFrames_ = 0, pacePlayed_ = 0;
    double frameRate_ = 0;
    bool paceBlock_ = false;        // a root block came since the last frame entered
    bool paceBlockEntered_ = false; // the frame last entered brought one
};

} // namespace swf::sound
