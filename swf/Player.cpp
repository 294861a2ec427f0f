#include "Player.h"

namespace swf {

Player::Player(std::shared_ptr<const Movie> movie) : movie_(std::move(movie)) {
    root_.timeline = &movie_->root;
}

namespace {

// A sprite may place itself, or two copies of the next sprite in a chain: nesting and the number
// of live instances are capped so such a movie cannot recurse or grow without bound. Real movies
// nest a handful of levels and hold a few hundred instances.
constexpr int kMaxNesting = 32;
constexpr int kMaxLiveSprites = 20000;

} // namespace

TimelineState::~TimelineState() {
    if (liveCount) {
        --*liveCount;
    }
}

void Player::startSprite(DisplayObject& object, int nesting) {
    object.sprite.reset();
    auto it = movie_->sprites.find(object.characterId);
    if (it == movie_->sprites.end() || nesting > kMaxNesting || liveSprites_ >= kMaxLiveSprites) {
        return;
    }
    object.sprite = std::make_unique<TimelineState>();
    object.sprite->timeline = &it->second->timeline;
    object.sprite->nesting = nesting;
    object.sprite->liveCount = &liveSprites_;
    ++liveSprites_;
    enterFrame(*object.sprite, 0);
}

void Player::run(TimelineState& state, const PlaceCommand& c) {
    if (c.kind == PlaceCommand::Kind::Remove) {
        state.displayList.erase(c.depth);
        return;
    }
    auto it = state.displayList.find(c.depth);
    DisplayObject* object = nullptr;
    if (!c.move) {
        // Flash Player keeps the object already at an occupied depth and ignores the place.
        if (!c.characterId || it != state.displayList.end()) {
            return;
        }
        DisplayObject fresh;
        fresh.characterId = *c.characterId;
        object = &(state.displayList[c.depth] = std::move(fresh));
        startSprite(*object, state.nesting + 1);
    } else {
        if (it == state.displayList.end()) {
            return;
        }
        object = &it->second;
        // As in Flash Player, only a graphic replaces a graphic: a sprite or button is neither
        // replaced nor a replacement.
        auto interactive = [&](std::uint16_t id) {
            return movie_->sprites.count(id) > 0 || movie_->buttons.count(id) > 0;
        };
        if (c.characterId && *c.characterId != object->characterId &&
            !interactive(*c.characterId) && !interactive(object->characterId)) {
            object->characterId = *c.characterId;
            startSprite(*object, state.nesting + 1);
        }
    }
    if (c.matrix) {
        object->matrix = *c.matrix;
    }
    if (c.cxform) {
        object->cxform = *c.cxform;
    }
    if (c.ratio) {
        object->ratio = *c.ratio;
    }
    if (c.clipDepth) {
        object->clipDepth = *c.clipDepth;
    }
    if (c.name) {
        object->name = *c.name;
    }
    if (c.blendMode) {
        object->blendMode = *c.blendMode;
    }
    if (c.filters) {
        object->filters = *c.filters;
    }
}

void Player::enterFrame(TimelineState& state, int frame) {
    const std::vector<Frame>& frames = state.timeline->frames;
    if (frame == 0 && state.frame != -1) {
        // Back to the start: the display list is rebuilt from the first frame. Objects the
        // first frame places again at the same depth with the same character keep playing.
        std::map<int, DisplayObject> old = std::move(state.displayList);
        state.displayList.clear();
        if (!frames.empty()) {
            for (const PlaceCommand& c : frames[0].commands) {
                auto it = old.find(c.depth);
                if (c.kind == PlaceCommand::Kind::Place && !c.move && c.characterId &&
                    it != old.end() && it->second.characterId == *c.characterId) {
                    DisplayObject& kept = state.displayList[c.depth] = std::move(it->second);
                    old.erase(it);
                    if (c.matrix) {
                        kept.matrix = *c.matrix;
                    }
                    kept.cxform = c.cxform.value_or(ColorTransform{});
                    kept.ratio = c.ratio.value_or(0);
                    kept.clipDepth = c.clipDepth.value_or(0);
                    continue;
                }
                run(state, c);
            }
        }
        state.frame = 0;
    } else {
        state.frame = frame;
        if (frame < static_cast<int>(frames.size())) {
            for (const PlaceCommand& c : frames[frame].commands) {
                run(state, c);
            }
        }
    }
    if (state.frame < static_cast<int>(frames.size()) && frames[state.frame].stops) {
        state.stopped = true;
    }
}

void Player::advanceChildren(TimelineState& state) {
    for (auto& [depth, object] : state.displayList) {
        if (object.sprite) {
            advanceChildren(*object.sprite);
            advance(*object.sprite);
        }
    }
}

void Player::advance(TimelineState& state) {
    const int length = state.timeline->length();
    if (state.stopped || length <= 1) {
        return;
    }
    const int next = state.frame + 1;
    enterFrame(state, next >= length ? 0 : next);
}

void Player::tick() {
    if (ticks_ == 0) {
        enterFrame(root_, 0);
    } else {
        advanceChildren(root_);
        advance(root_);
    }
    ++ticks_;
}

} // namespace swf
