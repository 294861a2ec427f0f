#pragma once

#include "Movie.h"
#include "SoundEvents.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A movie's sound on the desktop's sound server. It lives in a module of its own (the sound
// module, which links FFmpeg and Qt Multimedia) that the player loads only for a movie that
// has sound, so that a silent movie, and the start-up before the first paint, load neither.
class MovieSound {
public:
    virtual ~MovieSound() = default;
    // What the frames just entered, or a button, started and stopped.
    virtual void handle(const std::vector<swf::SoundEvent>& events) = 0;
    // Off while the player pauses (the view hidden or its window minimised): the output is
    // suspended, and goes on where it was.
    virtual void setRunning(bool running) = 0;
    // The player entered a frame, after handing over its events; `rootFrame` is the root
    // timeline's frame now, `rootPlays` false once the root timeline has stopped.
    virtual void frameEntered(int rootFrame, bool rootPlays) = 0;
    // While the movie's stream plays: milliseconds until the next frame is due by what of it is
    // heard (the sound paces the frames, see swf::sound::Mixer); none when the frame rate paces
    // them.
    virtual std::optional<std::int64_t> msUntilNextFrame() = 0;
    // Script starts (events with a token) that ended since the last call: played to their end
    // (completed) or stopped; the player tells the scripts' Sound objects.
    struct Ended {
        int token = 0;
        bool completed = false;
    };
    virtual std::vector<Ended> takeEnded() { return {}; }
};

// The sound module's one entry point, found by this name. The events' sounds belong to `movie`,
// which the object keeps; `frameRate` is the movie's.
using MovieSoundCreate = MovieSound* (*)(std::shared_ptr<const swf::Movie> movie, double frameRate);
inline constexpr const char* kMovieSoundCreateSymbol = "quvantel_movie_sound_create";
