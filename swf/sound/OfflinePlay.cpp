#include "OfflinePlay.h"

#include "Mixer.h"
#include "Player.h"

#include <cmath>

namespace swf::sound {

std::vector<std::int16_t> playSound(const std::shared_ptr<const Movie>& movie, long frames,
                                    int rate, std::vector<std::string>* warnings,
                                    Player::Events events) {
    const double fps = movie->frameRate > 0 ? movie->frameRate : 12;
    Player player(movie);
    player.setEvents(std::move(events));
    player.setSoundEvents(true);
    Mixer mixer(rate, 2);
    mixer.setFrameRate(fps);
    std::vector<std::int16_t> samples;
    std::uint64_t written = 0, clockFrames = 0;
    for (long f = 0; f < frames; ++f) {
        // Script sounds that ended as the last frame played are told before the next.
        for (const Mixer::Ended& e : mixer.takeEnded()) {
            player.soundEnded(e.token, e.completed);
        }
        player.tick();
        for (const SoundEvent& e : player.takeSoundEvents()) {
            mixer.handle(e);
        }
        mixer.frameEntered();
        std::size_t n = 0;
        if (const auto paced = mixer.framesUntilNextFrame()) {
            n = *paced;
        } else {
            // By the frame rate: frame f of this run ends at floor((f + 1) * rate / fps).
            ++clockFrames;
            const auto due =
                static_cast<std::uint64_t>(std::floor(clockFrames * double(rate) / fps));
            n = static_cast<std::size_t>(due - written);
            written = due;
        }
        const std::size_t at = samples.size();
        samples.resize(at + n * 2);
        mixer.mix(samples.data() + at, n);
    }
    if (warnings) {
        for (std::string& w : mixer.takeWarnings()) {
            warnings->push_back(std::move(w));
        }
    }
    return samples;
}

} // namespace swf::sound
