#pragma once

#include "Movie.h"
#include "SoundEvents.h"

#include <cstddef>
#include <cstdint>
#include <deque>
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
// A mixer that plays to a device hears its output late: the device holds what it took. With
// look-ahead on (setLookAhead), the root stream's blocks are handed over before their frames are
// entered, as the output needs them, on the guess that the root timeline plays on frame after
// frame; the event sounds those frames start are placed where each frame's sound begins. What the
// player then reports of a frame that was guessed is not handed over again; a frame entered that
// is not the one guessed (a jump, a stop) drops what was guessed and not yet mixed. The next
// frame is then due by what is heard (`lag` output frames behind what was mixed), not by what
// was handed over.
//
// Mixing adds every sounding channel and clips the sum to the 16-bit range. A codec that is
// missing or refuses its bytes leaves that sound silent, with a warning. All event sounds kept
// decoded together hold at most `maxDecodedSamples` samples; a sound that would pass it plays
// silent, with one warning.
class Mixer {
public:
    // A movie's decoded event sounds, all together: 64 Mi samples (256 MB of floats), a little
    // over 12 minutes of 44.1 kHz stereo. That holds the longest single sound allowed (ten
    // minutes) and more than a start screen's movie carries, and stays well inside what a
    // desktop can spare when a hostile movie defines thousands of long sounds.
    static constexpr std::size_t kMaxDecodedSamples = std::size_t{64} << 20;

    // The sounds the events point to must outlive the mixer.
    Mixer(int rate, int channels, std::size_t maxDecodedSamples = kMaxDecodedSamples);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void handle(const SoundEvent& event);
    // Writes `frames` frames of interleaved samples and moves every channel on by as much.
    void mix(std::int16_t* out, std::size_t frames);
    void stopAll();
    // The movie's frame rate, by which the stream's place for each frame is counted.
    void setFrameRate(double fps) { frameRate_ = fps; }
    // Hands the root stream over ahead of `movie`'s root timeline (the movie the events come
    // from, which must outlive the mixer).
    void setLookAhead(const Movie* movie);
    // The player entered a frame (after its events were handled); `rootFrame` is the root
    // timeline's frame now, which look-ahead compares with its guess, and `rootPlays` false
    // when the root timeline stopped there (look-ahead then drops what it guessed past it).
    void frameEntered(int rootFrame = -1, bool rootPlays = true);
    // Output frames until the next frame is due, by the root stream, when what was mixed is
    // heard `lag` frames later; none when the stream does not pace the timeline now.
    std::optional<std::size_t> framesUntilNextFrame(std::size_t lag = 0) const;
    // Output frames mixed since the mixer was made.
    std::uint64_t mixed() const { return mixed_; }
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
        const SoundInfo* from = nullptr; // the start's record in the movie
        int clip = 0;
        std::shared_ptr<const Decoded> sound;
        SoundInfo info;
        std::size_t begin = 0, span = 0; // output frames
        std::uint64_t total = 0, played = 0;
        int token = 0;
        std::uint64_t at = 0; // the output frame it starts at
        int guessed = -1;     // the root frame look-ahead started it for, until entered
    };
    // A start look-ahead made, until its frame is entered: `claimed` once the player reports it.
    struct Guess {
        int frame = 0;
        const SoundInfo* from = nullptr;
        bool claimed = false;
    };
    struct Stream;
    // A root frame look-ahead went past: where its sound begins, and its block's samples.
    struct Ahead {
        int frame = 0;
        const StreamBlock* block = nullptr;
        std::uint64_t at = 0, end = 0;
    };

    std::shared_ptr<const Decoded> decoded(const SoundDefinition* sound);
    void start(const SoundEvent& event, std::uint64_t at = 0, int guessed = -1);
    void streamBlock(const SoundEvent& event);
    bool append(Stream& s, const StreamBlock& block, bool fresh);
    void fillAhead(std::size_t frames);
    void dropAhead();
    bool claimGuessed(const SoundEvent& event);
    std::uint64_t queueEnd(const Stream& s) const;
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
    std::size_t maxDecoded_, decodedSamples_ = 0;
    bool decodedCapWarned_ = false;
    std::uint64_t mixed_ = 0;
    // Look-ahead: the movie, its root blocks' frames, the frames guessed and not yet entered, and
    // the root frame whose block was handed over last.
    const Movie* lookAhead_ = nullptr;
    std::map<const StreamBlock*, int> blockFrames_;
    std::deque<Ahead> ahead_;
    std::vector<Guess> guesses_;
    int walked_ = -1;
    int entered_ = -1; // the root frame last entered
    // The root stream's pace since it (re)started: frames entered, the output frame it started
    // at and the one where the sound of the frames entered ends; the movie's frame rate (0:
    // unknown, the stream's queue alone paces).
    std::uint64_t paceFrames_ = 0, paceStart_ = 0, paceEnd_ = 0;
    double frameRate_ = 0;
    bool paceBlock_ = false;        // a root block came since the last frame entered
    bool paceBlockEntered_ = false; // the frame last entered brought one
};

} // namespace swf::sound
