#pragma once

// Timeline actions, frame labels, sprites and buttons for the player's test movies, on top of
// SwfBuilder.h.

#include "MovieReader.h"
#include "Player.h"
#include "SwfBuilder.h"

#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

namespace swftest {

// Action records; a block ends with endActions().
inline QByteArray stopAction() {
    return u8(0x07);
}
inline QByteArray playAction() {
    return u8(0x06);
}
inline QByteArray nextFrameAction() {
    return u8(0x04);
}
inline QByteArray previousFrameAction() {
    return u8(0x05);
}
// 0-based frame.
inline QByteArray goToFrameAction(int frame) {
    return u8(0x81) + u16(2) + u16(frame);
}
inline QByteArray goToLabelAction(const QByteArray& label) {
    return u8(0x8C) + u16(static_cast<int>(label.size()) + 1) + label + u8(0);
}
inline QByteArray endActions() {
    return u8(0x00);
}

inline QByteArray doAction(const QByteArray& actions) {
    return tag(12, actions + endActions());
}
inline QByteArray frameLabel(const QByteArray& label) {
    return tag(43, label + u8(0));
}
// `tags` are the sprite's control tags, ending with end().
inline QByteArray defineSprite(int id, int frames, const QByteArray& tags) {
    return tag(39, u16(id) + u16(frames) + tags);
}

struct ButtonPart {
    int states; // 1 up, 2 over, 4 down, 8 hit
    int characterId;
    int depth;
    QByteArray matrix = translate(0, 0);
};
struct ButtonCondition {
    int condition;
    QByteArray actions; // without the closing 0
};

// DefineButton2, a push button unless `menu`.
inline QByteArray defineButton2(int id, const std::vector<ButtonPart>& parts,
                                const std::vector<ButtonCondition>& conditions, bool menu = false) {
    QByteArray records;
    for (const ButtonPart& p : parts) {
        records += u8(p.states) + u16(p.characterId) + u16(p.depth) + p.matrix + u8(0x00);
    }
    records += u8(0);
    QByteArray actions;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const QByteArray body = conditions[i].actions + endActions();
        const int size = i + 1 == conditions.size() ? 0 : static_cast<int>(body.size()) + 4;
        actions += u16(size) + u16(conditions[i].condition) + body;
    }
    const int offset = conditions.empty() ? 0 : 2 + static_cast<int>(records.size());
    return tag(34, u16(id) + u8(menu ? 1 : 0) + u16(offset) + records + actions, true);
}

// DefineButton: its actions run on a release inside.
inline QByteArray defineButton(int id, const std::vector<ButtonPart>& parts,
                               const QByteArray& actions) {
    QByteArray body = u16(id);
    for (const ButtonPart& p : parts) {
        body += u8(p.states) + u16(p.characterId) + u16(p.depth) + p.matrix;
    }
    return tag(7, body + u8(0) + actions + endActions(), true);
}

// A player of `movieBytes`, ticked once, with every trace line kept until take() hands them out
// (each followed by a newline).
struct TracedPlayer {
    explicit TracedPlayer(const QByteArray& movieBytes)
        : player(std::make_shared<const swf::Movie>(swf::readMovie(movieBytes))) {
        swf::Player::Events events;
        events.trace = [this](const QString& line) { lines.push_back(line.toStdString()); };
        player.setEvents(events);
        player.tick();
    }
    std::string take() {
        std::string out;
        for (const std::string& l : lines) {
            out += l + "\n";
        }
        lines.clear();
        return out;
    }
    swf::Player player;
    std::vector<std::string> lines;
};

} // namespace swftest
