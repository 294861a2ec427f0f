#pragma once

#include "SoundTags.h"

#include <cstdint>
#include <optional>

namespace swf {

// What the player tells the sound mixer as it enters frames and follows the pointer. Pointers
// point into the movie model, which outlives both.
//
// `clip` is the instance of the sprite whose timeline (or button) the sound belongs to, 0 for the
// root: a stream is one per clip, and a clip's volume and pan apply to what it starts.
struct SoundEvent {
    enum class Kind {
        Start,       // an event sound: `sound` with `info` (which may say stop instead)
        StreamBlock, // the block of the frame a timeline entered
        StreamStop,  // the clip's stream ends: its timeline jumped, stopped or went away
        // From a script's Sound object:
        Stop,      // ends the event sounds of `clip` (-1: of every clip), only `sound` if given
        Transform, // `transform` (ll, lr, rr, rl) for what `clip` starts; clip -1: the whole movie
    };
    Kind kind = Kind::Start;
    int clip = 0;
    const SoundDefinition* sound = nullptr;
    const SoundInfo* info = nullptr;
    const StreamHead* head = nullptr;
    const StreamBlock* block = nullptr;
    // The block is not the one after the clip's last: playing starts over here (its seek
    // samples are dropped, the decoder starts afresh).
    bool restart = false;
    // A start by a script: the sound info is the event's own (`info` stays null), and `token`
    // (non-zero) names the start when the mixer reports its end (Mixer::takeEnded).
    std::optional<SoundInfo> ownInfo;
    int token = 0;
    float transform[4] = {1, 0, 1, 0};
};

} // namespace swf
