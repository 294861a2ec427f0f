#pragma once

#include "Movie.h"
#include "Player.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace swf::sound {

// Plays `frames` frames of the movie from the start, as the preview player does, and returns
// the sound mixed meanwhile: interleaved stereo 16-bit at `rate`. Each frame is entered, then
// mixed for as long as it lasts: as the root timeline's stream paces it (Mixer.h), or else
// rate / frame rate samples (the fractions carried on, so that the n-th such frame ends at
// floor(n * rate / frame rate) of them). Warnings of the codecs go to `warnings`; what the
// movie's scripts ask for (trace...) to `events`, if given.
//   12 fps at 44100 Hz, no stream: every frame is 3675 samples
std::vector<std::int16_t> playSound(const std::shared_ptr<const Movie>& movie, long frames,
                                    int rate, std::vector<std::string>* warnings,
                                    Player::Events events = {});

} // namespace swf::sound
