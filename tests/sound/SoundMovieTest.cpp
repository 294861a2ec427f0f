// The sound of synthetic movies, played as the preview plays them: uncompressed tones whose
// every output sample is known, through the reader, the player and the mixer.
#include "Mixer.h"
#include "MovieReader.h"
#include "OfflinePlay.h"
#include "Player.h"
#include "PlayerFixtures.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace swftest;

namespace {

// 12 fps at 44.1 kHz.
constexpr int kFrame = 3675;

using Stereo = std::vector<std::array<int, 2>>;

Stereo play(const QByteArray& tags, long frames, int declaredFrames = 1,
            std::vector<std::string>* warnings = nullptr) {
    auto read = std::make_shared<const swf::Movie>(
        swf::readMovie(movie(tags, 8, 2000, 2000, declaredFrames)));
    const std::vector<std::int16_t> s = swf::sound::playSound(read, frames, 44100, warnings);
    Stereo out(s.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = {s[2 * i], s[2 * i + 1]};
    }
    return out;
}

// Mono samples on both sides, placed at `at` into an output of `length` frames (summed).
void put(Stereo& out, std::size_t at, const std::vector<int>& mono) {
    for (std::size_t i = 0; i < mono.size() && at + i < out.size(); ++i) {
        out[at + i][0] += mono[i];
        out[at + i][1] += mono[i];
    }
}

std::vector<int> slice(const std::vector<int>& v, std::size_t from, std::size_t to) {
    return {v.begin() + static_cast<std::ptrdiff_t>(from),
            v.begin() + static_cast<std::ptrdiff_t>(to)};
}

std::vector<int> repeat(const std::vector<int>& v, int times) {
    std::vector<int> out;
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

void expectSame(const Stereo& got, const Stereo& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            FAIL() << "first difference at sample " << i << ": got " << got[i][0] << "/"
                   << got[i][1] << ", want " << want[i][0] << "/" << want[i][1];
        }
    }
}

const std::vector<int> kTone = sawTone(1000);
const std::vector<int> kLong = sawTone(10000, 7);

QByteArray tone(int id, const std::vector<int>& samples) {
    return defineSound(id, PcmLittle, Rate44k, true, false,
                       static_cast<std::uint32_t>(samples.size()), pcm16(samples));
}

struct EventCase {
    const char* name;
    QByteArray tags;
    long frames;
    std::function<Stereo()> expected;
};

Stereo silence(long frames) {
    return Stereo(static_cast<std::size_t>(frames) * kFrame, {0, 0});
}

std::vector<EventCase> eventCases() {
    std::vector<EventCase> cases;
    cases.push_back(
        {"plays_once_then_silence", tone(1, kTone) + startSound(1) + showFrame(), 2, [] {
             Stereo s = silence(2);
             put(s, 0, kTone);
             return s;
         }});
    SoundInfo loops;
    loops.loops = 3;
    cases.push_back(
        {"loops_three_times", tone(1, kTone) + startSound(1, loops) + showFrame(), 2, [] {
             Stereo s = silence(2);
             put(s, 0, repeat(kTone, 3));
             return s;
         }});
    SoundInfo points;
    points.inPoint = 100;
    points.outPoint = 600;
    cases.push_back(
        {"in_point_100_out_point_600", tone(1, kTone) + startSound(1, points) + showFrame(), 1, [] {
             Stereo s = silence(1);
             put(s, 0, slice(kTone, 100, 600));
             return s;
         }});
    SoundInfo pointsLooped = points;
    pointsLooped.loops = 2;
    cases.push_back({"in_and_out_points_with_two_loops",
                     tone(1, kTone) + startSound(1, pointsLooped) + showFrame(), 1, [] {
                         Stereo s = silence(1);
                         put(s, 0, repeat(slice(kTone, 100, 600), 2));
                         return s;
                     }});
    // Levels that hold from 0 to 500 (left full, right half) and from 501 on (left a quarter,
    // right full); between 500 and 501 no sample falls.
    SoundInfo steps;
    steps.envelope = {{0, 32768, 16384}, {500, 32768, 16384}, {501, 8192, 32768}};
    cases.push_back(
        {"envelope_levels_per_side", tone(1, kTone) + startSound(1, steps) + showFrame(), 1, [] {
             Stereo s = silence(1);
             for (std::size_t i = 0; i < kTone.size(); ++i) {
                 const double v = kTone[i];
                 s[i] = i <= 500 ? std::array<int, 2>{kTone[i], int(std::nearbyint(v / 2))}
                                 : std::array<int, 2>{int(std::nearbyint(v / 4)), kTone[i]};
             }
             return s;
         }});
    // A fade in over 1000 samples of a constant 16000: 16 more each sample, on the left only.
    SoundInfo fade;
    fade.envelope = {{0, 0, 32768}, {1000, 32768, 32768}};
    const std::vector<int> flat(2000, 16000);
    cases.push_back({"envelope_fades_in_linearly",
                     tone(1, flat) + startSound(1, fade) + showFrame(), 1, [flat] {
                         Stereo s = silence(1);
                         for (std::size_t i = 0; i < flat.size(); ++i) {
                             s[i] = {i < 1000 ? int(16 * i) : 16000, 16000};
                         }
                         return s;
                     }});
    // The envelope runs on across loops: the second loop stays at the last point's level.
    SoundInfo fadeLooped = fade;
    fadeLooped.loops = 2;
    cases.push_back({"envelope_spans_the_loops",
                     tone(1, slice(flat, 0, 600)) + startSound(1, fadeLooped) + showFrame(), 1, [] {
                         Stereo s = silence(1);
                         for (std::size_t i = 0; i < 1200; ++i) {
                             s[i] = {i < 1000 ? int(16 * i) : 16000, 16000};
                         }
                         return s;
                     }});
    SoundInfo stop;
    stop.stop = true;
    cases.push_back({"sync_stop_ends_the_sound",
                     tone(1, kLong) + startSound(1) + showFrame() + startSound(1, stop) +
                         doAction(stopAction()) + showFrame(),
                     3, [] {
                         Stereo s = silence(3);
                         put(s, 0, slice(kLong, 0, kFrame));
                         return s;
                     }});
    SoundInfo noMultiple;
    noMultiple.noMultiple = true;
    cases.push_back({"no_multiple_ignores_a_start_while_sounding",
                     tone(1, kLong) + startSound(1) + showFrame() + startSound(1, noMultiple) +
                         doAction(stopAction()) + showFrame(),
                     3, [] {
                         Stereo s = silence(3);
                         put(s, 0, kLong);
                         return s;
                     }});
    cases.push_back({"a_second_start_mixes_with_the_first",
                     tone(1, kLong) + startSound(1) + showFrame() + startSound(1) +
                         doAction(stopAction()) + showFrame(),
                     4, [] {
                         Stereo s = silence(4);
                         put(s, 0, kLong);
                         put(s, kFrame, kLong);
                         return s;
                     }});
    // Two loud sounds together clip at the ends of the 16-bit range instead of wrapping.
    std::vector<int> loud(500, 20000);
    loud.insert(loud.end(), 500, -20000);
    cases.push_back({"two_loud_sounds_clip",
                     tone(1, loud) + tone(2, loud) + startSound(1) + startSound(2) + showFrame(), 1,
                     [] {
                         Stereo s = silence(1);
                         for (int i = 0; i < 1000; ++i) {
                             s[i] = i < 500 ? std::array<int, 2>{32767, 32767}
                                            : std::array<int, 2>{-32768, -32768};
                         }
                         return s;
                     }});
    // 8-bit stereo: unsigned bytes, left then right; 128 is silence.
    cases.push_back(
        {"eight_bit_stereo",
         defineSound(1, PcmNative, Rate44k, false, true, 3, bytes({0, 255, 128, 129, 200, 64})) +
             startSound(1) + showFrame(),
         1, [] {
             Stereo s = silence(1);
             s[0] = {-32768, 127 * 256};
             s[1] = {0, 256};
             s[2] = {72 * 256, -64 * 256};
             return s;
         }});
    cases.push_back({"format_0_reads_as_little_endian",
                     defineSound(1, PcmNative, Rate44k, true, false, 1000, pcm16(kTone)) +
                         startSound(1) + showFrame(),
                     1, [] {
                         Stereo s = silence(1);
                         put(s, 0, kTone);
                         return s;
                     }});
    cases.push_back({"a_start_of_an_unknown_sound_plays_nothing", startSound(9) + showFrame(), 1,
                     [] { return silence(1); }});
    return cases;
}

void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class EventSound : public testing::TestWithParam<EventCase> {};

TEST_P(EventSound, MixesToTheExpectedSamples) {
    const EventCase& c = GetParam();
    expectSame(play(c.tags + end(), c.frames, 0), c.expected());
}

INSTANTIATE_TEST_SUITE_P(Movies, EventSound, testing::ValuesIn(eventCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Stream blocks of 3675 samples (one frame each), every block its own tone.
std::vector<int> block(int n) {
    return sawTone(kFrame, 3 + n, -15000 + 2000 * n);
}

QByteArray streamOf(int n) {
    return streamBlock(pcm16(block(n)));
}

struct StreamCase {
    const char* name;
    QByteArray tags;
    int declaredFrames;
    long frames;
    std::vector<int> blocks; // the block heard in each frame, -1 silence
};

std::vector<StreamCase> streamCases() {
    const QByteArray head = streamHead(PcmLittle, Rate44k, true, false, kFrame);
    std::vector<StreamCase> cases;
    cases.push_back(
        {"blocks_in_frame_order_then_the_loop",
         head + streamOf(0) + showFrame() + streamOf(1) + showFrame() + streamOf(2) + showFrame(),
         3,
         5,
         {0, 1, 2, 0, 1}});
    cases.push_back({"head2_plays_the_same",
                     streamHead(PcmLittle, Rate44k, true, false, kFrame, 45) + streamOf(0) +
                         showFrame() + streamOf(1) + showFrame(),
                     2,
                     3,
                     {0, 1, 0}});
    // Frame 2 goes to frame 4: its own block is dropped for the target's.
    cases.push_back({"a_goto_restarts_at_the_targets_block",
                     head + streamOf(0) + showFrame() + streamOf(1) +
                         doAction(goToFrameAction(3) + playAction()) + showFrame() + streamOf(2) +
                         showFrame() + streamOf(3) + showFrame(),
                     4,
                     5,
                     {0, 3, 0, 3, 0}});
    cases.push_back(
        {"a_stream_that_starts_in_the_middle",
         head + showFrame() + showFrame() + streamOf(2) + showFrame() + streamOf(3) + showFrame(),
         4,
         4,
         {-1, -1, 2, 3}});
    cases.push_back({"a_stop_ends_the_stream",
                     head + streamOf(0) + showFrame() + streamOf(1) + doAction(stopAction()) +
                         showFrame() + streamOf(2) + showFrame(),
                     3,
                     4,
                     {0, 1, -1, -1}});
    // Blocks that carry nothing leave the frame rate to pace their frames.
    cases.push_back({"empty_blocks_keep_the_frame_rate",
                     head + streamBlock({}) + showFrame() + streamBlock({}) + showFrame(),
                     2,
                     3,
                     {-1, -1, -1}});
    // A sprite of two frames with its own stream, on a root of one frame.
    const QByteArray sprite =
        defineSprite(5, 2, head + streamOf(4) + showFrame() + streamOf(5) + showFrame() + end());
    cases.push_back({"a_sprites_stream", sprite + place(5, 1) + showFrame(), 1, 3, {4, 5, 4}});
    return cases;
}

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamSound : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamSound, EachFramePlaysItsBlock) {
    const StreamCase& c = GetParam();
    Stereo want = silence(c.frames);
    for (std::size_t f = 0; f < c.blocks.size(); ++f) {
        if (c.blocks[f] >= 0) {
            put(want, f * kFrame, block(c.blocks[f]));
        }
    }
    expectSame(play(c.tags + end(), c.frames, c.declaredFrames), want);
}

INSTANTIATE_TEST_SUITE_P(Movies, StreamSound, testing::ValuesIn(streamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Blocks on every other frame, each carrying two frames' sound: the sound plays on without a gap
// and each block's frame comes due after two frames' worth of it.
TEST(StreamPace, ABlockThatCarriesTwoFramesPlaysAcrossBoth) {
    std::vector<int> a = sawTone(2 * kFrame, 5, -9000), b = sawTone(2 * kFrame, 9, 3000);
    const QByteArray tags = streamHead(PcmLittle, Rate44k, true, false, kFrame) +
                            streamBlock(pcm16(a)) + showFrame() + showFrame() +
                            streamBlock(pcm16(b)) + showFrame() + doAction(stopAction()) +
                            showFrame() + end();
    Stereo want = silence(4);
    put(want, 0, a);
    put(want, 2 * kFrame, b);
    expectSame(play(tags, 4, 4), want);
}

// A frame without a block between two that have one sounds with the next block, as the encoder
// meant: the sound goes on without a gap, and the frame after does not play that block again.
TEST(StreamPace, AFrameWithoutABlockSoundsWithTheNext) {
    std::vector<int> a = sawTone(kFrame, 5, -9000), b = sawTone(2 * kFrame, 9, 3000);
    const QByteArray tags = streamHead(PcmLittle, Rate44k, true, false, kFrame) +
                            streamBlock(pcm16(a)) + showFrame() + showFrame() +
                            streamBlock(pcm16(b)) + showFrame() + doAction(stopAction()) +
                            showFrame() + end();
    Stereo want = silence(4);
    put(want, 0, a);
    put(want, kFrame, b);
    expectSame(play(tags, 4, 4), want);
}

// A minute of a 22 kHz stream at 12 fps, its blocks 1837 and 1838 samples in turn (1837.5 a
// frame) and its head's figure rounded off wrong: the frames keep to the frame rate, the sound
// ends with the last frame.
TEST(StreamPace, AMinuteKeepsToTheFrameRate) {
    QByteArray tags = streamHead(PcmLittle, Rate22k, true, false, 1800);
    constexpr int kFrames = 720;
    for (int f = 0; f < kFrames; ++f) {
        tags += streamBlock(pcm16(std::vector<int>(f % 2 ? 1838 : 1837, 8000))) + showFrame();
    }
    tags += doAction(stopAction()) + showFrame() + end();
    const Stereo out = play(tags, kFrames, kFrames + 1);
    EXPECT_NEAR(double(out.size()), kFrames * kFrame, 64); // the resampler's delay at most
}

// A button with a sound for each of DefineButtonSound's four changes, each sound a constant level
// of its own; the pointer goes over, presses, releases and leaves.
TEST(ButtonSounds, EachPointerChangePlaysItsSound) {
    const QByteArray tags =
        rectangleShape(1, 0, 0, 1000, 1000, bytes({0, 0, 0})) +
        tone(10, std::vector<int>(100, 1000)) + tone(11, std::vector<int>(100, 2000)) +
        tone(12, std::vector<int>(100, 3000)) + tone(13, std::vector<int>(100, 4000)) +
        defineButton2(2, {{15, 1, 1}}, {}) + defineButtonSound(2, {10, 11, 12, 13}) + place(2, 1) +
        showFrame() + end();
    auto m = std::make_shared<const swf::Movie>(swf::readMovie(movie(tags)));
    swf::Player player(m);
    player.setSoundEvents(true);
    swf::sound::Mixer mixer(44100, 2);
    player.tick();
    const QPointF inside(500, 500), outside(1500, 1500);
    const struct {
        const char* step;
        std::function<void()> act;
        int level; // what the change sounds, 0 none
    } steps[] = {
        {"over", [&] { player.pointerMove(inside); }, 2000},
        {"press", [&] { player.pointerPress(inside); }, 3000},
        {"release", [&] { player.pointerRelease(inside); }, 4000},
        {"leave", [&] { player.pointerMove(outside); }, 1000},
        {"move outside again", [&] { player.pointerMove(outside); }, 0},
    };
    for (const auto& step : steps) {
        step.act();
        for (const swf::SoundEvent& e : player.takeSoundEvents()) {
            mixer.handle(e);
        }
        std::int16_t out[2 * 200];
        mixer.mix(out, 200);
        EXPECT_EQ(out[0], step.level) << step.step;
        EXPECT_EQ(out[2 * 150], 0) << step.step << ": the sound is 100 samples long";
    }
}

// A clip's transform (what a script's Sound object sets) applies to that clip's sounds only.
TEST(ClipTransform, SendsTheClipsSoundToEachSide) {
    swf::SoundDefinition tone;
    tone.format = {swf::SoundCodec::PcmLittle, 44100, true, true};
    tone.data = pcm16({8000, 2000}); // one stereo frame: left 8000, right 2000
    tone.sampleCount = 1;
    swf::SoundInfo once;
    const struct {
        const char* name;
        swf::sound::SoundTransform transform;
        int clip;
        std::array<int, 2> out;
    } rows[] = {
        {"untouched", {}, 0, {8000, 2000}},
        {"half the volume", {0.5f, 0, 0.5f, 0}, 0, {4000, 1000}},
        {"all to the right", {0, 1, 1, 0}, 0, {0, 10000}},
        {"swapped", {0, 1, 0, 1}, 0, {2000, 8000}},
        {"another clip's transform leaves it", {0, 0, 0, 0}, 7, {8000, 2000}},
    };
    for (const auto& r : rows) {
        swf::sound::Mixer mixer(44100, 2);
        mixer.setClipTransform(r.clip, r.transform);
        swf::SoundEvent e;
        e.sound = &tone;
        e.info = &once;
        mixer.handle(e);
        std::int16_t out[2];
        mixer.mix(out, 1);
        EXPECT_EQ((std::array<int, 2>{out[0], out[1]}), r.out) << r.name;
    }
}

TEST(SoundTags, ADamagedTagIsSkippedWithAWarning) {
    struct Row {
        const char* name;
        QByteArray tag;
        const char* warning;
    } rows[] = {
        {"DefineSound cut short", tag(14, u16(1) + u8(0x3E)), "DefineSound skipped"},
        {"unknown codec", tag(14, u16(1) + u8(0x7E) + u32(1) + u16(0)), "DefineSound skipped"},
        {"envelope longer than the tag",
         tag(15, u16(1) + Bits().put(0, 4).put(1, 1).put(0, 3).bytes() + u8(3) + u32(0)),
         "StartSound skipped"},
    };
    for (const Row& r : rows) {
        const swf::Movie m = swf::readMovie(movie(r.tag + showFrame() + end()));
        ASSERT_FALSE(m.warnings.empty()) << r.name;
        EXPECT_NE(m.warnings.front().find(r.warning), std::string::npos)
            << r.name << ": " << m.warnings.front();
        EXPECT_TRUE(m.sounds.empty()) << r.name;
        EXPECT_TRUE(m.root.frames.front().sounds.empty()) << r.name;
    }
}

// A 22 kHz tone is converted to the output's rate: as long in time, the same pitch.
TEST(SoundRates, A22kHzSoundLastsAsLongAt44kHz) {
    std::vector<int> square;
    for (int i = 0; i < 2205; ++i) {
        square.push_back((i / 25) % 2 ? 10000 : -10000); // 441 Hz at 22.05 kHz
    }
    const Stereo out = play(defineSound(1, PcmLittle, Rate22k, true, false, 2205, pcm16(square)) +
                                startSound(1) + showFrame() + end(),
                            2, 0);
    std::size_t last = 0;
    int crossings = 0;
    for (std::size_t i = 1; i < out.size(); ++i) {
        if (out[i][0] != 0) {
            last = i;
        }
        if ((out[i - 1][0] < 0) != (out[i][0] < 0) && i < 4000) {
            ++crossings;
        }
    }
    EXPECT_NEAR(double(last), 4410, 20); // 0.1 s
    // 441 Hz: two crossings a period, 44.1 periods in the first 4000 samples (0.0907 s... ).
    EXPECT_NEAR(crossings, 2 * 441 * 4000 / 44100, 2);
}

} // namespace
