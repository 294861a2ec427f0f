#pragma once

#include "SoundEvents.h"

#include <cstdint>
#include <memory>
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
    // The player's clock in milliseconds: while the sound plays, it runs with the samples the
    // device has played, so that the frames keep step with the sound; otherwise with
    // `monotonicMs`. It never goes back.
    virtual std::int64_t clockMs(std::int64_t monotonicMs) = 0;
};

// The sound module's one entry point, found by this name. The events' sounds belong to `movie`,
// which the object keeps.
using MovieSoundCreate = MovieSound* (*)(std::shared_ptr<const void> movie);
inline constexpr const char* kMovieSoundCreateSymbol = "quvantel_movie_sound_create";
