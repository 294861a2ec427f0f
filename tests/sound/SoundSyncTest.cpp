// The mixer played through a device that holds what it takes, as a sound server does: the root
// stream is handed over ahead of its frames, each frame is entered as its sound is heard, and
// what a frame starts begins where that frame's sound does. Also the cap on what a movie's event
// sounds decode to in all.
#include "Mixer.h"
#include "MovieReader.h"
#include "Player.h"
#include "PlayerFixtures.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace swftest;

namespace {

// 12 fps at 44.1 kHz.
constexpr int kFrame = 3675;

// Every frame's block its own saw tone, one frame long.
std::vector<int> frameTone(int n) {
    return sawTone(kFrame, 3 + n % 37, -12000 + 300 * (n % 37));
}

// A root stream of `frames` frames, each with its block; `extra(f)` adds tags to frame f.
template <typename Extra> QByteArray streamMovie(int frames, Extra extra) {
    QByteArray tags = streamHead(PcmLittle, Rate44k, true, false, kFrame);
    for (int f = 0; f < frames; ++f) {
        tags += extra(f) + streamBlock(pcm16(frameTone(f))) + showFrame();
    }
    return tags + end();
}

struct Shown {
    int frame;           // the root frame entered
    std::uint64_t mixed; // output frames the device had taken then
    std::uint64_t heard; // and played out
};

struct DeviceRun {
    std::vector<int> out; // the left side of what the device took
    std::vector<Shown> shown;
};

// Plays a movie for `steps` steps of 147 output frames (3.3 ms) through a device that takes
// `pull` frames at once whenever it holds less than half of that, and plays out in real time:
// what it took is heard between pull / 2 and 3 pull / 2 frames later. Frames are entered when
// the mixer says they are due by what is heard, as the preview does.
DeviceRun playThroughDevice(const QByteArray& tags, int declaredFrames, int steps,
                            std::size_t pull) {
    auto movie = std::make_shared<const swf::Movie>(
        swf::readMovie(swftest::movie(tags, 8, 2000, 2000, declaredFrames)));
    swf::Player player(movie);
    player.setSoundEvents(true);
    swf::sound::Mixer mixer(44100, 2);
    mixer.setFrameRate(12);
    mixer.setLookAhead(movie.get());
    DeviceRun run;
    std::uint64_t heard = 0;
    auto enter = [&] {
        player.tick();
        for (const swf::SoundEvent& e : player.takeSoundEvents()) {
            mixer.handle(e);
        }
        mixer.frameEntered(player.root().frame, !player.root().stopped);
        run.shown.push_back({player.root().frame, mixer.mixed(), heard});
    };
    enter();
    std::vector<std::int16_t> buffer(pull * 2);
    for (int step = 0; step < steps; ++step) {
        if (mixer.mixed() - heard < pull / 2) {
            mixer.mix(buffer.data(), pull);
            for (std::size_t i = 0; i < pull; ++i) {
                run.out.push_back(buffer[2 * i]);
            }
        }
        heard += 147;
        for (int ticks = 0; ticks < 10; ++ticks) {
            const auto due = mixer.framesUntilNextFrame(mixer.mixed() - heard);
            if (!due || *due > 0) {
                break;
            }
            enter();
        }
    }
    return run;
}

// Where the device's output holds `tone` whole, from `from` on; -1 when nowhere.
long find(const std::vector<int>& out, const std::vector<int>& tone, std::size_t from = 0) {
    for (std::size_t i = from; i + tone.size() <= out.size(); ++i) {
        if (std::equal(tone.begin(), tone.end(), out.begin() + static_cast<std::ptrdiff_t>(i))) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Forty frames through devices that hold from less than one frame to over two at 12 fps: each
// frame is entered within a frame of the moment its sound is heard, never when it is handed to
// the device; the stream plays on whole, without a gap; the level StartSound begins at frame 6
// begins with that frame's sound, though the frame is entered long after the device took it.
TEST(DevicePace, EachFrameIsEnteredAsItsSoundIsHeard) {
    const std::vector<int> click(500, 7000);
    const QByteArray tags =
        defineSound(1, PcmLittle, Rate44k, true, false, 500, pcm16(click)) +
        streamMovie(40, [](int f) { return f == 6 ? startSound(1) : QByteArray(); });
    for (std::size_t pull : {1024u, 4096u, 8192u}) {
        SCOPED_TRACE("the device takes " + std::to_string(pull) + " frames at once");
        // 36 frames' time: the movie does not reach its loop.
        const DeviceRun run = playThroughDevice(tags, 40, 36 * kFrame / 147, pull);
        ASSERT_GE(run.shown.size(), 30u);
        for (const Shown& s : run.shown) {
            const long place = static_cast<long>(s.frame) * kFrame;
            EXPECT_LE(std::labs(place - static_cast<long>(s.heard)), kFrame)
                << "frame " << s.frame << " entered with " << s.heard << " heard";
        }
        std::vector<int> stream;
        for (int f = 0; f < 30; ++f) {
            const std::vector<int> t = frameTone(f);
            stream.insert(stream.end(), t.begin(), t.end());
        }
        for (std::size_t i = 0; i < stream.size(); ++i) {
            const int level = i >= 6 * kFrame && i < 6 * kFrame + click.size() ? 7000 : 0;
            ASSERT_EQ(run.out[i], stream[i] + level) << "at output frame " << i;
        }
    }
}

// Frame 10 jumps to frame 20: the frames guessed past 10 are dropped from what is not yet
// taken, frame 20's block follows at once, and the frames keep in step with the sound after.
TEST(DevicePace, AJumpDropsTheGuessedFrames) {
    const QByteArray tags = streamMovie(40, [](int f) {
        return f == 10 ? doAction(goToFrameAction(20) + playAction()) : QByteArray();
    });
    const DeviceRun run = playThroughDevice(tags, 40, 30 * kFrame / 147, 4096);
    const long jump = find(run.out, frameTone(20));
    ASSERT_GE(jump, 10 * kFrame);
    // From the jump on: 20, 21, ... in order, nothing of the guessed frames between them.
    for (int f = 20; f < 30; ++f) {
        EXPECT_EQ(find(run.out, frameTone(f), static_cast<std::size_t>(jump)),
                  jump + (f - 20) * kFrame)
            << "frame " << f;
    }
    // What was taken before the jump: frames 0 to 10, then at most what the device had taken of
    // the guessed 11, 12, ... when frame 20 was entered.
    std::size_t enteredAt = 0;
    for (const Shown& s : run.shown) {
        if (s.frame == 20) {
            enteredAt = s.mixed;
            break;
        }
    }
    EXPECT_EQ(static_cast<std::size_t>(jump), enteredAt);
    for (const Shown& s : run.shown) {
        if (s.frame > 20) {
            const long place = jump + (s.frame - 20) * kFrame;
            EXPECT_LE(std::labs(place - static_cast<long>(s.heard)), kFrame)
                << "frame " << s.frame << " entered with " << s.heard << " heard";
        }
    }
}

// Frame 5 stops the timeline: nothing guessed past it is heard beyond frame 5's own sound and
// what the device had taken when the frame was entered.
TEST(DevicePace, AStopDropsTheGuessedFrames) {
    const QByteArray tags =
        streamMovie(40, [](int f) { return f == 5 ? doAction(stopAction()) : QByteArray(); });
    const DeviceRun run = playThroughDevice(tags, 40, 20 * kFrame / 147, 4096);
    std::uint64_t stopped = 0;
    for (const Shown& s : run.shown) {
        if (s.frame == 5) {
            stopped = s.mixed;
        }
    }
    ASSERT_GT(stopped, 0u);
    for (std::size_t i = std::max<std::size_t>(stopped, 6 * kFrame); i < run.out.size(); ++i) {
        ASSERT_EQ(run.out[i], 0) << "at output frame " << i;
    }
    EXPECT_EQ(find(run.out, frameTone(5)), 5 * kFrame);
}

// Sounds of 1000 samples each, against a cap on all that is kept decoded: those that fit play,
// the first that would pass the cap and all after it play silent, with one warning.
TEST(DecodedCap, SoundsPastTheCapPlaySilent) {
    struct Row {
        const char* name;
        std::size_t cap;
        int sounding; // of the five sounds started
    } rows[] = {
        {"all five fit", 5000, 5},
        {"the fourth would pass it", 3999, 3},
        {"exactly three fit", 3000, 3},
        {"none fit", 999, 0},
    };
    QByteArray tags;
    for (int id = 1; id <= 5; ++id) {
        tags += defineSound(id, PcmLittle, Rate44k, true, false, 1000,
                            pcm16(std::vector<int>(1000, 1000 * id)));
    }
    const auto movie = std::make_shared<const swf::Movie>(
        swf::readMovie(swftest::movie(tags + showFrame() + end())));
    for (const Row& r : rows) {
        swf::sound::Mixer mixer(44100, 1, r.cap);
        std::vector<std::int16_t> out(1000);
        swf::SoundInfo plain;
        int heard = 0;
        for (int id = 1; id <= 5; ++id) {
            swf::SoundEvent e;
            e.sound = movie->sounds.at(static_cast<std::uint16_t>(id)).get();
            e.info = &plain;
            mixer.handle(e);
            mixer.mix(out.data(), out.size());
            heard += out[500] == 1000 * id ? 1 : 0;
            EXPECT_TRUE(out[500] == 1000 * id || out[500] == 0) << r.name << ", sound " << id;
        }
        EXPECT_EQ(heard, r.sounding) << r.name;
        const std::vector<std::string> warnings = mixer.takeWarnings();
        EXPECT_EQ(warnings.size(), r.sounding < 5 ? 1u : 0u) << r.name;
    }
}

} // namespace
