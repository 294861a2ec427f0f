// libFuzzer target: reads any bytes as a movie and, when they read, plays and draws its first
// frames small while the pointer presses and releases about the stage, and mixes their sound
// (the sound tags' framing and the decoders' inputs). Reading must fail cleanly or succeed;
// playing, drawing and mixing must not crash, leak or grow without bound.
#include "ByteReader.h"
#include "Mixer.h"
#include "MovieReader.h"
#include "Player.h"
#include "Renderer.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Frames played and the largest side drawn for one input: enough to reach sprites, masks and
// morphs, small enough for thousands of runs a second.
constexpr int kTicks = 3;
constexpr int kMaxSide = 96;
// The sound mixed a frame: a frame of a 12 fps movie at a low output rate.
constexpr int kSoundRate = 11025;
constexpr std::size_t kSoundFrames = 919;

} // namespace

extern "C" const char* __lsan_default_options() {
    return "suppressions=" QUVANTEL_SWF_FUZZ_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::shared_ptr<swf::Movie> movie;
    try {
        movie = std::make_shared<swf::Movie>(swf::readMovie(bytes));
    } catch (const swf::ReadError&) {
        return 0;
    }
    swf::Player player(movie);
    player.setSoundEvents(true);
    swf::Renderer renderer(movie);
    swf::sound::Mixer mixer(kSoundRate, 2);
    mixer.setLookAhead(movie.get());
    std::vector<std::int16_t> sound(kSoundFrames * 2);
    const QSizeF stage = movie->stageSizePixels();
    const double scale = std::min(1.0, kMaxSide / std::max({1.0, stage.width(), stage.height()}));
    const QSize out(std::clamp(int(stage.width() * scale), 1, kMaxSide),
                    std::clamp(int(stage.height() * scale), 1, kMaxSide));
    const QRectF& frame = movie->frameRect;
    for (int t = 0; t < kTicks; ++t) {
        player.tick();
        // The pointer sweeps the stage, pressed every other tick, to work the buttons.
        const QPointF at(frame.left() + frame.width() * ((t * 37) % 101) / 100.0,
                         frame.top() + frame.height() * ((t * 61) % 101) / 100.0);
        player.pointerMove(at);
        if (t % 2 == 0) {
            player.pointerPress(at);
        } else {
            player.pointerRelease(at);
        }
        renderer.renderImage(player.root(), out);
        for (const swf::SoundEvent& e : player.takeSoundEvents()) {
            mixer.handle(e);
        }
        mixer.frameEntered(player.root().frame, !player.root().stopped);
        mixer.framesUntilNextFrame(kSoundFrames / 2);
        mixer.mix(sound.data(), kSoundFrames);
    }
    return 0;
}
