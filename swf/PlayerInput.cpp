// Mouse and key input for the movie's scripts. A pointer move, press or release runs the
// mouseMove, mouseDown or mouseUp clip events (and onMouseMove... handler properties) of every
// clip on the stage, then Mouse's listeners; a key runs the keyDown or keyUp clip events,
// Key's listeners, and the actions of buttons and clips that wait for that key (a button's
// keyPress condition, onClipEvent(keyPress "...")), and the onKeyDown or onKeyUp of a button
// that has the focus.
//
// Key codes are the ones Key.getCode answers (Windows virtual-key codes: 37 for the left
// arrow, 65 for A); a button's condition names keys its own way: 1 to 19 for the special keys
// (1 left, 2 right, 3 home, 4 end, 5 insert, 6 delete, 8 backspace, 13 enter, 14 up, 15 down,
// 16 page up, 17 page down, 18 tab, 19 escape), the character itself for the others.

#include "Player.h"
#include "ScriptClip.h"
#include "avm1/Vm.h"
#include "avm1/builtins/Builtins.h"

namespace swf {

namespace {

// The button condition's name of a key: its special code, or its character (32 to 126).
int buttonKey(int code, int ascii) {
    static const struct {
        int code, key;
    } kSpecial[] = {{37, 1},  {39, 2},  {36, 3},  {35, 4},  {45, 5},  {46, 6}, {8, 8},
                    {13, 13}, {38, 14}, {40, 15}, {33, 16}, {34, 17}, {9, 18}, {27, 19}};
    for (const auto& s : kSpecial) {
        if (s.code == code) {
            return s.key;
        }
    }
    return ascii >= 32 && ascii <= 126 ? ascii : 0;
}

} // namespace

// Children before their parent, from the highest depth down, as clips advance.
void Player::queueForAll(TimelineState& state, std::uint32_t event) {
    for (auto it = state.displayList.rbegin(); it != state.displayList.rend(); ++it) {
        if (it->second.sprite) {
            queueForAll(*it->second.sprite, event);
        }
    }
    queueEvent(state, event);
}

// Whether running the queue obeys anything: a block of actions, or a handler property that
// the clip has. The frame shown may change only then.
bool Player::queueRuns() const {
    for (const Queued& q : queue_) {
        if (q.block || q.button ||
            (q.method && q.state && q.state->script &&
             vm_->has(q.state->script, QString::fromLatin1(q.method)))) {
            return true;
        }
    }
    return false;
}

void Player::queueKeyActions(TimelineState& state, int key) {
    for (auto& entry : state.displayList) {
        DisplayObject& object = entry.second;
        if (object.sprite) {
            queueKeyActions(*object.sprite, key);
            if (object.clipActions) {
                for (const ClipAction& a : *object.clipActions) {
                    if ((a.events & ClipAction::KeyPress) && a.keyCode == key) {
                        enqueue(*object.sprite, a.actions);
                    }
                }
            }
            continue;
        }
        auto b = movie_->buttons.find(object.characterId);
        if (b == movie_->buttons.end()) {
            continue;
        }
        for (const ButtonAction& action : b->second->actions) {
            if (((action.condition >> 9) & 0x7F) == key) {
                enqueue(state, action.actions);
            }
        }
    }
}

bool Player::mouseInput(Press press) {
    if (!vm_ || vm_->scriptsStopped()) {
        return false;
    }
    const std::uint32_t event = press == Press::Down ? ClipAction::MouseDown
                                : press == Press::Up ? ClipAction::MouseUp
                                                     : ClipAction::MouseMove;
    const char* message = press == Press::Down ? "onMouseDown"
                          : press == Press::Up ? "onMouseUp"
                                               : "onMouseMove";
    queueForAll(root_, event);
    bool ran = queueRuns();
    runQueue();
    ran = avm1::deliverInput(*vm_, QStringLiteral("Mouse"), QString::fromLatin1(message)) || ran;
    runQueue();
    return ran;
}

bool Player::keyInput(int code, int ascii, bool down) {
    if (!vm_ || vm_->scriptsStopped()) {
        return false;
    }
    ++round_;
    roundJumps_ = 0;
    avm1::setKeyState(*vm_, code, ascii, down);
    queueForAll(root_, down ? ClipAction::KeyDown : ClipAction::KeyUp);
    // A button with the focus is told too.
    if (auto* b = dynamic_cast<ScriptButton*>(vm_->focus); b && !b->removed() && b->owner->state) {
        queue_.push_back({b->owner->state, nullptr, down ? "onKeyDown" : "onKeyUp"});
        queue_.back().button = b->instance;
        ++b->owner->state->queued;
    }
    if (down) {
        if (const int key = buttonKey(code, ascii)) {
            queueKeyActions(root_, key);
        }
    }
    bool ran = queueRuns();
    runQueue();
    ran = avm1::deliverInput(*vm_, QStringLiteral("Key"),
                             down ? QStringLiteral("onKeyDown") : QStringLiteral("onKeyUp")) ||
          ran;
    runQueue();
    return ran;
}

bool Player::keyPress(int code, int ascii) {
    return keyInput(code, ascii, true);
}

bool Player::keyRelease(int code, int ascii) {
    return keyInput(code, ascii, false);
}

bool Player::releaseKeys() {
    bool ran = false;
    if (vm_) {
        for (const int code : avm1::keysDown(*vm_)) {
            ran = keyInput(code, 0, false) || ran;
        }
    }
    return ran;
}

} // namespace swf
