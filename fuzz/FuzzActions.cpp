// libFuzzer target: the ActionScript machine on fuzzed action blocks. The input's first byte
// picks the SWF version (4 to 9); the rest is a DoAction block placed in frames 1 and 2 of a
// small movie, in a sprite's first frame and as the clip's enterFrame handler, which then plays
// five frames. Each block runs within a small action budget, so that loops end quickly; the
// machine must not crash, leak or grow without bound whatever the bytes say.
#include "ByteReader.h"
#include "MovieReader.h"
#include "Player.h"
#include "avm1/Vm.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

constexpr int kTicks = 5;

QByteArray u16(int v) {
    return QByteArray(1, static_cast<char>(v & 0xFF)) + QByteArray(1, static_cast<char>(v >> 8));
}

QByteArray u32(std::uint32_t v) {
    return u16(static_cast<int>(v & 0xFFFF)) + u16(static_cast<int>(v >> 16));
}

QByteArray tag(int code, const QByteArray& body) {
    return u16((code << 6) | 0x3F) + u32(static_cast<std::uint32_t>(body.size())) + body;
}

// A movie of two frames running `actions`, with sprite 1 placed at depth 1 that runs them
// in its first frame and on every enterFrame.
QByteArray movieOf(int version, const QByteArray& actions) {
    const QByteArray doAction = tag(12, actions);
    const QByteArray showFrame = u16(1 << 6);
    const QByteArray end = u16(0);
    const QByteArray sprite = tag(39, u16(1) + u16(1) + doAction + showFrame + end);
    // PlaceObject2: clip actions, character, depth 1; one enterFrame record.
    const bool wide = version >= 6;
    auto flags = [&](std::uint32_t f) { return wide ? u32(f) : u16(static_cast<int>(f)); };
    const QByteArray clipActions = u16(0) + flags(2) + flags(2) +
                                   u32(static_cast<std::uint32_t>(actions.size())) + actions +
                                   flags(0);
    const QByteArray place = tag(26, QByteArray(1, static_cast<char>(0x82)) + u16(1) + u16(1) +
                                         clipActions);
    const QByteArray body = QByteArray::fromHex("50005f5a00") /* RECT 0..400 x 0..300 px */ +
                            u16(12 << 8) + u16(2) + sprite + place + doAction + showFrame +
                            doAction + showFrame + end;
    return QByteArray("FWS") + QByteArray(1, static_cast<char>(version)) +
           u32(static_cast<std::uint32_t>(body.size() + 8)) + body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const int version = 4 + data[0] % 6;
    const QByteArray actions(reinterpret_cast<const char*>(data + 1),
                             static_cast<qsizetype>(size - 1));
    std::shared_ptr<swf::Movie> movie;
    try {
        movie = std::make_shared<swf::Movie>(swf::readMovie(movieOf(version, actions)));
    } catch (const swf::ReadError&) {
        return 0;
    }
    swf::avm1::Limits limits;
    limits.actionBudget = 20000;
    limits.maxHeapBytes = 8u << 20;
    limits.maxStringLength = 1u << 20;
    limits.maxArrayLength = 1u << 16;
    swf::Player player(movie, limits);
    for (int t = 0; t < kTicks; ++t) {
        player.tick();
    }
    return 0;
}
