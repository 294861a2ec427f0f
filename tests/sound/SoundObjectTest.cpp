// The script Sound object, heard: a movie exports an uncompressed tone and its frame scripts play
// it through a Sound object; the player's sound events go through the mixer as swfsound plays
// them, and every output sample is known.
#include "ActionAssembler.h"
#include "MovieReader.h"
#include "OfflinePlay.h"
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
constexpr std::size_t kFrame = 3675;

using Stereo = std::vector<std::array<int, 2>>;

const std::vector<int> kTone = sawTone(1000);
const std::vector<int> kLong = sawTone(10000, 7);

// The tone as character 1, exported as "tone", and a named sprite "kid" (id 2) at depth 1.
QByteArray prelude(const std::vector<int>& samples) {
    const QByteArray sound =
        defineSound(1, PcmLittle, Rate44k, true, false, static_cast<std::uint32_t>(samples.size()),
                    pcm16(samples));
    const QByteArray exportAssets = tag(56, u16(1) + u16(1) + QByteArray("tone") + u8(0));
    const QByteArray sprite = defineSprite(2, 1, showFrame() + end());
    const QByteArray placeKid = tag(26, u8(0x22) + u16(1) + u16(2) + QByteArray("kid") + u8(0));
    return sound + exportAssets + sprite + placeKid;
}

// `obj.method(args...)` with its result dropped; args are assembler literals, first first.
std::string call(const std::string& obj, const std::string& method,
                 const std::vector<std::string>& args = {}) {
    std::string s = "push";
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        s += " " + *it + ",";
    }
    s += " " + std::to_string(args.size()) + ", '" + obj + "'; getvariable; push '" + method +
         "'; callmethod; pop\n";
    return s;
}

// `name = new Sound(target)` with the tone attached; target "" for the whole movie.
std::string made(const std::string& name, const std::string& target = "") {
    std::string s = "push '" + name + "'";
    s += target.empty() ? ", 0" : ", '" + target + "', 1";
    s += ", 'Sound'; new; setvariable\n";
    return s + call(name, "attachSound", {"'tone'"});
}

struct Played {
    Stereo sound;
    std::string trace;
};

// Plays `frames` frames; frame i runs scripts[i] (the last frame repeats no script).
Played play(const std::vector<int>& samples, const std::vector<std::string>& scripts, long frames) {
    QByteArray tags = prelude(samples);
    for (const std::string& script : scripts) {
        if (!script.empty()) {
            tags += doAction(ActionAssembler::assemble(script));
        }
        tags += showFrame();
    }
    auto read = std::make_shared<const swf::Movie>(
        swf::readMovie(movie(tags + end(), 8, 2000, 2000, static_cast<int>(scripts.size()))));
    Played run;
    swf::Player::Events events;
    events.trace = [&](const QString& line) { run.trace += line.toStdString() + "\n"; };
    const std::vector<std::int16_t> s =
        swf::sound::playSound(read, frames, 44100, nullptr, std::move(events));
    run.sound.resize(s.size() / 2);
    for (std::size_t i = 0; i < run.sound.size(); ++i) {
        run.sound[i] = {s[2 * i], s[2 * i + 1]};
    }
    return run;
}

// The mono `samples` at `at`, each side scaled as the mixer scales (levels 0..1).
void put(Stereo& out, std::size_t at, const std::vector<int>& samples, double left = 1,
         double right = 1) {
    for (std::size_t i = 0; i < samples.size() && at + i < out.size(); ++i) {
        out[at + i][0] += static_cast<int>(std::nearbyint(samples[i] * left));
        out[at + i][1] += static_cast<int>(std::nearbyint(samples[i] * right));
    }
}

std::vector<int> slice(const std::vector<int>& v, std::size_t from, std::size_t to) {
    return {v.begin() + static_cast<std::ptrdiff_t>(from),
            v.begin() + static_cast<std::ptrdiff_t>(to)};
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

struct Case {
    const char* name;
    std::vector<int> samples;
    std::vector<std::string> scripts;
    long frames;
    std::function<void(Stereo&)> expected; // fills a silent output of `frames` frames
};

std::vector<Case> cases() {
    return {
        {"StartPlaysTheAttachedSoundOnce",
         kTone,
         {made("s") + call("s", "start")},
         1,
         [](Stereo& o) { put(o, 0, kTone); }},
        {"Volume50HalvesBothSides",
         kTone,
         {made("s") + call("s", "setVolume", {"50"}) + call("s", "start")},
         1,
         [](Stereo& o) { put(o, 0, kTone, 0.5, 0.5); }},
        {"Pan100SilencesTheLeft",
         kTone,
         {made("s") + call("s", "setPan", {"100"}) + call("s", "start")},
         1,
         [](Stereo& o) { put(o, 0, kTone, 0, 1); }},
        {"PanMinus40FadesTheRightTo60",
         kTone,
         {made("s") + call("s", "setPan", {"-40"}) + call("s", "start")},
         1,
         [](Stereo& o) { put(o, 0, kTone, 1, 0.6); }},
        {"TransformMovesTheLeftOverToTheRight",
         kTone,
         {made("s") +
          "push 'rl', 0, 'rr', 0, 'lr', 100, 'll', 0, 4; initobject; push 1, 's'; getvariable; "
          "push 'setTransform'; callmethod; pop\n" +
          call("s", "start")},
         1,
         [](Stereo& o) { put(o, 0, kTone, 0, 1); }},
        {"OffsetSkips10msLoopsRepeatFromThere",
         kTone,
         {made("s") + call("s", "start", {"0.01", "2"})},
         1,
         [](Stereo& o) {
             put(o, 0, slice(kTone, 441, 1000));
             put(o, 559, slice(kTone, 441, 1000));
         }},
        {"StopEndsWhatTheObjectStarted",
         kLong,
         {made("s") + call("s", "start"), call("s", "stop")},
         2,
         [](Stereo& o) { put(o, 0, slice(kLong, 0, kFrame)); }},
        {"StopByLinkageName",
         kLong,
         {made("s") + call("s", "start"), call("s", "stop", {"'tone'"})},
         2,
         [](Stereo& o) { put(o, 0, slice(kLong, 0, kFrame)); }},
        {"StopAllSoundsFunction",
         kLong,
         {made("s") + call("s", "start"), "push 0, 'stopAllSounds'; callfunction; pop\n"},
         2,
         [](Stereo& o) { put(o, 0, slice(kLong, 0, kFrame)); }},
        {"StopSoundsAction",
         kLong,
         {made("s") + call("s", "start"), "stopsounds"},
         2,
         [](Stereo& o) { put(o, 0, slice(kLong, 0, kFrame)); }},
        {"ClipVolumeLeavesTheRootsSoundsAlone",
         kTone,
         {made("k", "kid") + call("k", "setVolume", {"0"}) + call("k", "start") + made("s") +
          call("s", "start")},
         1,
         [](Stereo& o) { put(o, 0, kTone); }},
        {"WholeMovieVolumeScalesAClipsSoundsToo",
         kTone,
         {made("k", "kid") + call("k", "start") + made("s") + call("s", "setVolume", {"50"})},
         1,
         [](Stereo& o) { put(o, 0, kTone, 0.5, 0.5); }},
        {"UnknownLinkageNamePlaysNothing",
         kTone,
         {made("s") + call("s", "attachSound", {"'none'"}) + call("s", "start")},
         1,
         [](Stereo&) {}},
    };
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SoundObjectPlays : public testing::TestWithParam<Case> {};

TEST_P(SoundObjectPlays, AsItsLevelsAndCallsSay) {
    const Case& c = GetParam();
    const Played run = play(c.samples, c.scripts, c.frames);
    Stereo want(kFrame * static_cast<std::size_t>(c.frames), {0, 0});
    c.expected(want);
    expectSame(run.sound, want);
}

INSTANTIATE_TEST_SUITE_P(Scripts, SoundObjectPlays, testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What the object answers, and onSoundComplete once the tone has played out (1000 samples end
// within the first frame, so the handler runs before the second frame's script).
TEST(SoundObject, AnswersItsLevelsAndHearsTheEnd) {
    const std::string trace1 = made("s") + call("s", "setVolume", {"30"}) +
                               call("s", "setPan", {"-25"}) +
                               "push 's'; getvariable; push 'onSoundComplete'; function () "
                               "push 'complete'; trace end; setmember\n" +
                               made("t") + call("s", "start") +
                               // t is another object on the whole movie: it shares the levels.
                               "push 0, 't'; getvariable; push 'getVolume'; callmethod; trace\n"
                               "push 0, 't'; getvariable; push 'getPan'; callmethod; trace\n"
                               "push 's'; getvariable; push 'duration'; getmember; trace\n"
                               "push 0, 's'; getvariable; push 'getTransform'; callmethod; "
                               "push 'rr'; getmember; trace\n"
                               "push 'k', 'kid'; getvariable; push 1, 'Sound'; new; setvariable\n"
                               "push 0, 'k'; getvariable; push 'getVolume'; callmethod; trace\n";
    const Played run = play(kTone, {trace1, "push 'frame 2'; trace"}, 2);
    EXPECT_EQ(run.trace, "30\n-25\n23\n75\n100\ncomplete\nframe 2\n");
}

// position counts the movie clock from the start's offset (frames at 12 fps: 83.3 ms each),
// and holds where a stop left it.
TEST(SoundObject, PositionFollowsTheClockUntilStopped) {
    const std::string position = "push 's'; getvariable; push 'position'; getmember; trace\n";
    const Played run = play(kLong,
                            {made("s") + position + call("s", "start", {"0.05"}) + position,
                             position, position + call("s", "stop") + position, position},
                            4);
    EXPECT_EQ(run.trace, "0\n50\n133\n217\n217\n217\n");
}

} // namespace
