#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace swf {

// The few timeline actions the player obeys. The player runs no scripts: a block of actions (a
// frame's DoAction, a button's actions) is obeyed only when every action in it is one of these;
// any other action makes the whole block ignored, since a block that also tests or computes
// (a preloader's loop, say) would do something else entirely with only its jumps obeyed.
//
// Records: a code byte; codes from 0x80 on carry a 16-bit little-endian length and that many
// bytes of data; code 0 ends the block.
//   07                      -> Stop
//   06                      -> Play
//   04 / 05                 -> NextFrame / PreviousFrame
//   81 02 00 nn nn          -> GoToFrame nnnn (0-based)
//   8C len label\0          -> GoToLabel label
//   8C ... 07 00            -> GoToLabel, Stop (a block may hold several)
//   96 ... (push), 9D (if)  -> ignored block
//   a truncated record      -> ignored block
struct TimelineAction {
    enum Kind { Stop, Play, NextFrame, PreviousFrame, GoToFrame, GoToLabel } kind;
    int frame = 0;     // GoToFrame
    std::string label; // GoToLabel, as the bytes stand in the file
};

// The block's actions, or no value when the block must be ignored.
std::optional<std::vector<TimelineAction>> simpleActions(std::span<const std::uint8_t> block);
std::optional<std::vector<TimelineAction>> simpleActions(const QByteArray& block);

} // namespace swf
