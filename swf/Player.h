#pragma once

#include "Movie.h"

#include <map>
#include <memory>

namespace swf {

struct TimelineState;

// One entry of a display list.
struct DisplayObject {
    std::uint16_t characterId = 0;
    QTransform matrix;
    ColorTransform cxform;
    int ratio = 0;
    int clipDepth = 0;
    int blendMode = 0;
    std::vector<Filter> filters;
    QString name;
    std::unique_ptr<TimelineState> sprite; // when the character is a sprite
};

// A playing timeline: the root or one sprite instance.
struct TimelineState {
    TimelineState() = default;
    TimelineState(const TimelineState&) = delete;
    TimelineState& operator=(const TimelineState&) = delete;
    ~TimelineState();

    const Timeline* timeline = nullptr;
    int nesting = 0;          // 0 for the root
    int* liveCount = nullptr; // the player's count of sprite instances, kept by the destructor
    int frame = -1;           // 0-based frame shown, -1 before the first
    bool stopped = false;
    std::map<int, DisplayObject> displayList;
};

// Plays a movie the way the player does, one tick a frame: the first tick shows frame 1; each
// later tick advances every sprite already on the stage, then the root timeline, unless it has
// stopped. Timelines loop at their declared length; frames past the last ShowFrame change
// nothing.
class Player {
public:
    explicit Player(std::shared_ptr<const Movie> movie);

    void tick();
    int ticks() const { return ticks_; }
    const TimelineState& root() const { return root_; }
    const Movie& movie() const { return *movie_; }

private:
    void advance(TimelineState& state);
    void enterFrame(TimelineState& state, int frame);
    void run(TimelineState& state, const PlaceCommand& c);
    void advanceChildren(TimelineState& state);
    void startSprite(DisplayObject& object, int nesting);

    std::shared_ptr<const Movie> movie_;
    TimelineState root_;
    int ticks_ = 0;
    int liveSprites_ = 0;
};

} // namespace swf
