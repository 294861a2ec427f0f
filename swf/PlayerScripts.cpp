// The player's side of the scripts: the MovieClip objects of its timelines, the queue entries
// of clip events, and clips made and removed by scripts.

#include "Player.h"
#include "ScriptClip.h"
#include "avm1/Vm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace swf {

namespace {

// Scripts count depths from 0 where the file's start at -16384: the file's depth 1 is
// script depth -16383. Dynamic clips live at script depths 0 to 1048575.
constexpr int kDepthOffset = 16384;
constexpr int kMaxScriptDepth = 1048575;
constexpr double kPi = 3.14159265358979323846;

struct EventMethod {
    std::uint32_t event;
    const char* method;
};
constexpr EventMethod kEventMethods[] = {
    {ClipAction::Load, "onLoad"},
    {ClipAction::EnterFrame, "onEnterFrame"},
    {ClipAction::Unload, "onUnload"},
    {ClipAction::MouseMove, "onMouseMove"},
    {ClipAction::MouseDown, "onMouseDown"},
    {ClipAction::MouseUp, "onMouseUp"},
    {ClipAction::KeyDown, "onKeyDown"},
    {ClipAction::KeyUp, "onKeyUp"},
    {ClipAction::Data, "onData"},
    {ClipAction::Press, "onPress"},
    {ClipAction::Release, "onRelease"},
    {ClipAction::ReleaseOutside, "onReleaseOutside"},
    {ClipAction::RollOver, "onRollOver"},
    {ClipAction::RollOut, "onRollOut"},
    {ClipAction::DragOver, "onDragOver"},
    {ClipAction::DragOut, "onDragOut"},
};

} // namespace

class PlayerHost final : public avm1::Host {
public:
    PlayerHost(Player& player, const Player::Events& events) : player_(player), events_(events) {}
    void trace(const QString& line) override {
        if (events_.trace) {
            events_.trace(line);
        }
    }
    void fsCommand(const QString& command, const QString& args) override {
        if (events_.fsCommand) {
            events_.fsCommand(command, args);
        }
    }
    void getUrl(const QString& url, const QString& target) override {
        if (events_.getUrl) {
            events_.getUrl(url, target);
        }
    }
    void warning(const std::string& message) override {
        if (events_.warning) {
            events_.warning(message);
        }
    }
    double clockMs() override { return player_.clockMs(); }

    int exportedSound(const QString& linkage) override {
        const Movie& movie = *player_.movie_;
        const auto cs = movie.version >= 7 ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (const auto& [name, id] : movie.exports) {
            if (name.compare(linkage, cs) == 0 && movie.sounds.count(id) > 0) {
                return id;
            }
        }
        return -1;
    }
    double soundDurationMs(int id) override {
        const SoundDefinition* sound = soundOf(id);
        if (!sound) {
            return 0;
        }
        // The 5.5 kHz rate is half of 11025.
        const int rate = sound->format.decodedRate();
        const double hz = rate == 5512 ? 5512.5 : rate;
        return hz > 0 ? sound->sampleCount * 1000.0 / hz : 0;
    }
    void startSound(avm1::Clip* clip, int id, double offsetSeconds, int loops,
                    avm1::Object* owner) override {
        const SoundDefinition* sound = soundOf(id);
        if (!player_.soundEvents_ || !sound) {
            return;
        }
        SoundEvent e;
        e.kind = SoundEvent::Kind::Start;
        e.clip = std::max(scope(clip), 0);
        e.sound = sound;
        SoundInfo info;
        if (offsetSeconds > 0) {
            info.inPoint = static_cast<std::uint32_t>(std::min(offsetSeconds * 44100, 4.0e9));
        }
        info.loops = loops;
        e.ownInfo = std::move(info);
        e.token = ++tokens_;
        if (owner) {
            owners[e.token] = owner;
        }
        player_.sounds_.push_back(std::move(e));
    }
    void stopSound(avm1::Clip* clip, int id) override {
        if (!player_.soundEvents_) {
            return;
        }
        SoundEvent e;
        e.kind = SoundEvent::Kind::Stop;
        e.clip = scope(clip);
        e.sound = id >= 0 ? soundOf(id) : nullptr;
        player_.sounds_.push_back(e);
    }
    SoundLevels soundLevels(avm1::Clip* clip) override {
        const auto it = levels_.find(scope(clip));
        return it == levels_.end() ? SoundLevels{} : it->second;
    }
    void setSoundLevels(avm1::Clip* clip, const SoundLevels& levels) override {
        const int at = scope(clip);
        levels_[at] = levels;
        if (!player_.soundEvents_) {
            return;
        }
        SoundEvent e;
        e.kind = SoundEvent::Kind::Transform;
        e.clip = at;
        const double v = levels.volume / 100;
        const double t[4] = {levels.ll, levels.lr, levels.rr, levels.rl};
        for (int i = 0; i < 4; ++i) {
            e.transform[i] = static_cast<float>(v * t[i] / 100);
        }
        player_.sounds_.push_back(e);
    }

private:
    // The instance whose sounds a Sound object's clip means; -1 for the whole movie.
    static int scope(avm1::Clip* clip) {
        const auto* c = dynamic_cast<ScriptClip*>(clip);
        if (!clip) {
            return -1;
        }
        return c && c->state ? c->state->instance : 0;
    }
    const SoundDefinition* soundOf(int id) const {
        const auto& sounds = player_.movie_->sounds;
        const auto it = id >= 0 ? sounds.find(static_cast<std::uint16_t>(id)) : sounds.end();
        return it == sounds.end() ? nullptr : it->second.get();
    }

public:
    // The Sound object of each start still sounding, by token; the marker keeps them.
    std::map<int, avm1::Object*> owners;

private:
    Player& player_;
    const Player::Events& events_;
    int tokens_ = 0;
    // The levels each clip's Sound objects set, by instance (-1: the whole movie).
    std::map<int, SoundLevels> levels_;
};

namespace {

bool sameName(const QString& a, const QString& b, int version) {
    return a.compare(b, version >= 7 ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// The scale and rotation Flash reports for a matrix: the lengths of its axes and the angle of
// its x axis.
double xScaleOf(const QTransform& m) {
    return std::hypot(m.m11(), m.m12());
}
double yScaleOf(const QTransform& m) {
    return std::hypot(m.m21(), m.m22());
}
double rotationOf(const QTransform& m) {
    return std::atan2(m.m12(), m.m11()) * 180 / kPi;
}
QTransform compose(double xScale, double yScale, double rotationDegrees, double dx, double dy) {
    const double r = rotationDegrees * kPi / 180;
    return QTransform(xScale * std::cos(r), xScale * std::sin(r), -yScale * std::sin(r),
                      yScale * std::cos(r), dx, dy);
}

} // namespace

Player::~Player() = default;

void Player::setEvents(Events events) {
    events_ = std::move(events);
}

double Player::clockMs() const {
    // A frame rate of 0 plays as fast as the player goes: 256 frames a second.
    const double rate = movie_->frameRate > 0 ? movie_->frameRate : 256;
    return ticks_ * 1000.0 / rate;
}

void Player::initScripts(const avm1::Limits& limits) {
    host_ = std::make_unique<PlayerHost>(*this, events_);
    vm_ = std::make_unique<avm1::Vm>(movie_->version, host_.get(), limits);
    vm_->stageWidth = movie_->frameRect.width() / 20;
    vm_->stageHeight = movie_->frameRect.height() / 20;
    emptyTimeline_.declaredFrameCount = 1;
    emptyTimeline_.frames.emplace_back();
    root_.object = &rootObject_;
    root_.depth = 0;
    ScriptClip* root = clipOf(root_);
    vm_->root = root;
    vm_->set(root, QStringLiteral("$version"), QString::fromLatin1(avm1::kPlayerVersion));
    vm_->markHost = [this](avm1::Marker& marker) {
        for (const Queued& q : queue_) {
            marker.mark(q.gone);
        }
        for (const auto& [token, owner] : static_cast<PlayerHost*>(host_.get())->owners) {
            marker.mark(owner);
        }
        std::vector<const TimelineState*> work{&root_};
        while (!work.empty()) {
            const TimelineState* s = work.back();
            work.pop_back();
            marker.mark(s->script);
            for (const auto& [depth, object] : s->displayList) {
                if (object.sprite) {
                    work.push_back(object.sprite.get());
                }
            }
        }
    };
}

void Player::soundEnded(int token, bool completed) {
    auto* host = static_cast<PlayerHost*>(host_.get());
    if (!host) {
        return;
    }
    const auto it = host->owners.find(token);
    if (it == host->owners.end()) {
        return;
    }
    avm1::Object* owner = it->second;
    host->owners.erase(it);
    if (!completed || !vm_) {
        return;
    }
    try {
        const avm1::Value fn = vm_->get(owner, QStringLiteral("onSoundComplete"));
        if (fn.object() && fn.object()->isFunction()) {
            vm_->callHandler(fn, avm1::Value(owner), {});
        }
    } catch (const avm1::ScriptAbort& e) {
        vm_->stopScripts(e);
    }
}

ScriptClip* Player::clipOf(TimelineState& state) {
    if (!state.script) {
        state.script = vm_->make<ScriptClip>(vm_->clipProto, this, &state);
    }
    return state.script;
}

void Player::adopt(TimelineState& parent, DisplayObject& object, int depth) {
    if (object.sprite) {
        object.sprite->parent = &parent;
        object.sprite->object = &object;
        object.sprite->depth = depth;
    }
}

void Player::startTimeline(TimelineState& parent, DisplayObject& object, int depth,
                           const Timeline* timeline) {
    object.sprite = std::make_unique<TimelineState>();
    object.sprite->timeline = timeline;
    object.sprite->nesting = parent.nesting + 1;
    adopt(parent, object, depth);
    object.sprite->player = this;
    object.sprite->instance = object.instance;
    ++liveSprites_;
    // Initialize and construct handlers run at once, before anything of the clip is queued.
    if (object.clipActions) {
        for (const ClipAction& a : *object.clipActions) {
            if (a.events & (ClipAction::Initialize | ClipAction::Construct)) {
                vm_->runActions(std::shared_ptr<const QByteArray>(movie_, &a.actions),
                                clipOf(*object.sprite));
            }
        }
    }
    enterFrame(*object.sprite, 0);
    queueEvent(*object.sprite, ClipAction::Load);
}

void Player::queueEvent(TimelineState& state, std::uint32_t event) {
    if (state.object && state.object->clipActions) {
        for (const ClipAction& a : *state.object->clipActions) {
            if (a.events & event) {
                enqueue(state, a.actions);
            }
        }
    }
    // Handler properties (onEnterFrame...) came with SWF 6; a SWF 5 clip has clip actions only.
    // A clip without its script object yet cannot have an enterFrame handler; one of the load
    // may be made by the scripts queued before it.
    const bool needsScript = event == ClipAction::EnterFrame;
    for (const EventMethod& m : kEventMethods) {
        if ((m.event & event) && (state.script || !needsScript) && movie_->version >= 6) {
            queue_.push_back({&state, nullptr, m.method});
            ++state.queued;
        }
    }
}

void Player::queueEnterFrames(TimelineState& state) {
    queueEvent(state, ClipAction::EnterFrame);
}

void Player::keepDynamic(TimelineState& state, std::map<int, DisplayObject>& previous) {
    for (auto it = previous.begin(); it != previous.end();) {
        if (it->second.dynamic && !state.displayList.count(it->first)) {
            auto node = previous.extract(it++);
            auto placed = state.displayList.insert(std::move(node));
            adopt(state, placed.position->second, placed.position->first);
        } else {
            ++it;
        }
    }
}

// A clip with unload handlers does not go at once: as in Flash Player it moves to depth
// -32769 - its depth, its handlers run queued while it can still be read there, and then it
// goes. Other objects go at once.
void Player::removeObject(TimelineState& parent, int depth) {
    auto it = parent.displayList.find(depth);
    if (it == parent.displayList.end()) {
        return;
    }
    TimelineState* s = it->second.sprite.get();
    bool handlers = false;
    if (s && s->object && s->object->clipActions) {
        for (const ClipAction& a : *s->object->clipActions) {
            handlers = handlers || (a.events & ClipAction::Unload);
        }
    }
    if (s && s->script && vm_->has(s->script, QStringLiteral("onUnload"))) {
        handlers = true;
    }
    const int movedTo = -32769 - (depth - kDepthOffset) + kDepthOffset;
    if (!handlers || depth < 0 || parent.displayList.count(movedTo)) { // depth < 0: moved before
        parent.displayList.erase(it);
        return;
    }
    auto node = parent.displayList.extract(it);
    node.key() = movedTo;
    const int instance = node.mapped().instance;
    auto placed = parent.displayList.insert(std::move(node));
    adopt(parent, placed.position->second, movedTo);
    if (s->object->clipActions) {
        for (const ClipAction& a : *s->object->clipActions) {
            if (a.events & ClipAction::Unload) {
                enqueue(*s, a.actions);
            }
        }
    }
    if (s->script) {
        queue_.push_back({s, nullptr, "onUnload"});
        ++s->queued;
    }
    queue_.push_back({&parent, nullptr, nullptr, false, nullptr, movedTo, instance});
    ++parent.queued;
}

bool Player::hasScriptsRunning(const TimelineState& state) const {
    if (state.object && state.object->clipActions) {
        for (const ClipAction& a : *state.object->clipActions) {
            if (a.events & ClipAction::EnterFrame) {
                return true;
            }
        }
    }
    if (state.script && vm_->has(state.script, QStringLiteral("onEnterFrame"))) {
        return true;
    }
    for (const auto& [depth, object] : state.displayList) {
        if (object.sprite && hasScriptsRunning(*object.sprite)) {
            return true;
        }
    }
    return false;
}

void Player::runEntry(const Queued& q) {
    if (q.instance) {
        // The end of a removal whose unload handlers have run.
        auto it = q.state->displayList.find(q.removeKey);
        if (it != q.state->displayList.end() && it->second.instance == q.instance) {
            q.state->displayList.erase(it);
        }
        return;
    }
    try {
        if (q.gone) {
            if (q.block) {
                vm_->runActions(std::shared_ptr<const QByteArray>(movie_, q.block), q.gone);
            } else {
                const avm1::Value fn = vm_->get(q.gone, QString::fromLatin1(q.method));
                if (fn.object() && fn.object()->isFunction()) {
                    vm_->callHandler(fn, avm1::Value(q.gone), {});
                }
            }
        } else if (q.block) {
            ScriptClip* clip = clipOf(q.initAction ? root_ : *q.state);
            vm_->runActions(std::shared_ptr<const QByteArray>(movie_, q.block), clip);
        } else if (q.method && (q.state->script || std::strcmp(q.method, "onEnterFrame") != 0)) {
            // A handler may come from the clip's class, so the clip's object is made for it.
            ScriptClip* clip = clipOf(*q.state);
            const avm1::Value fn = vm_->get(clip, QString::fromLatin1(q.method));
            if (fn.object() && fn.object()->isFunction()) {
                vm_->callHandler(fn, avm1::Value(clip), {});
            }
        }
    } catch (const avm1::ScriptAbort& e) {
        // Only a failure outside any script reaches here (the heap cap as a clip is made).
        vm_->stopScripts(e);
    }
}

// ScriptClip.

avm1::Clip* ScriptClip::parentClip() {
    return state && state->parent ? player->clipOf(*state->parent) : nullptr;
}

avm1::Clip* ScriptClip::rootClip() {
    return player->clipOf(player->root_);
}

avm1::Clip* ScriptClip::child(const QString& name) {
    if (!state || name.isEmpty()) {
        return nullptr;
    }
    const int version = player->movie_->version;
    for (auto& [depth, object] : state->displayList) {
        if (object.sprite && sameName(object.name, name, version)) {
            return player->clipOf(*object.sprite);
        }
    }
    return nullptr;
}

QString Player::pathOf(const TimelineState& state, bool slash) const {
    QStringList names;
    for (const TimelineState* s = &state; s && s->parent; s = s->parent) {
        names.prepend(s->object ? s->object->name : QString());
    }
    if (slash) {
        return u'/' + names.join(u'/');
    }
    names.prepend(QStringLiteral("_level0"));
    return names.join(u'.');
}

avm1::Clip* ScriptClip::live() {
    if (state) {
        return this;
    }
    // The names after "_level0", each a child of the one before.
    const QStringList names = lastPath.split(u'.');
    avm1::Clip* at = player->clipOf(player->root_);
    for (qsizetype i = 1; i < names.size() && at; ++i) {
        at = at->child(names[i]);
    }
    return at;
}

QString ScriptClip::dotPath() {
    return state ? player->pathOf(*state, false) : lastPath;
}

QString ScriptClip::slashPath() {
    if (!state) {
        return {};
    }
    return player->pathOf(*state, true);
}

int ScriptClip::currentFrame() {
    return state ? std::max(state->frame, 0) + 1 : 0;
}

int ScriptClip::totalFrames() {
    return state ? state->timeline->length() : 0;
}

void ScriptClip::play() {
    if (state) {
        state->stopped = false;
    }
}

void ScriptClip::stop() {
    if (state) {
        state->stopped = true;
    }
}

// A frame past the end goes to the last frame, as in Flash Player; one before the first goes
// nowhere.
void ScriptClip::gotoFrame(int frame, bool play) {
    if (!state || frame < 0) {
        return;
    }
    const int length = state->timeline->length();
    if (length <= 0) {
        return;
    }
    player->goTo(*state, std::min(frame, length - 1), !play);
    if (play && this->state) {
        this->state->stopped = false;
    }
}

bool ScriptClip::gotoLabel(const QString& label, bool play) {
    const int frame = frameOfLabel(label);
    if (frame < 0) {
        return false;
    }
    gotoFrame(frame, play);
    return true;
}

std::vector<const QByteArray*> ScriptClip::frameActions(int frame) {
    std::vector<const QByteArray*> out;
    if (!state || frame < 0 || frame >= static_cast<int>(state->timeline->frames.size())) {
        return out;
    }
    for (const QByteArray& block : state->timeline->frames[static_cast<std::size_t>(frame)].actions) {
        out.push_back(&block);
    }
    return out;
}

int ScriptClip::frameOfLabel(const QString& label) {
    if (!state || label.isEmpty()) {
        return -1;
    }
    const std::vector<Frame>& frames = state->timeline->frames;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Labels match ignoring case, in every version.
        if (frames[f].label.compare(label, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(f);
        }
    }
    return -1;
}

avm1::Value ScriptClip::property(avm1::Vm& vm, avm1::ClipProperty p) {
    using P = avm1::ClipProperty;
    if (!state) {
        return {};
    }
    const DisplayObject& o = *state->object;
    switch (p) {
    case P::X:
        return o.matrix.dx() / 20;
    case P::Y:
        return o.matrix.dy() / 20;
    case P::XScale:
        return xScaleOf(o.matrix) * 100;
    case P::YScale:
        return yScaleOf(o.matrix) * 100;
    case P::Rotation:
        return rotationOf(o.matrix);
    case P::Alpha:
        return o.cxform.mul[3] * 100.0 / 256;
    case P::Visible:
        return o.visible;
    case P::Width:
    case P::Height: {
        // In whole twips, as Flash Player reports sizes.
        const QRectF r = o.matrix.mapRect(player->boundsOf(*state));
        return std::round(p == P::Width ? r.width() : r.height()) / 20;
    }
    case P::CurrentFrame:
        return currentFrame();
    case P::TotalFrames:
    case P::FramesLoaded:
        return totalFrames();
    case P::Name:
        return o.name;
    case P::Target:
        return slashPath();
    case P::DropTarget:
        return QString();
    case P::Url:
        return QString();
    case P::HighQuality:
        return 1;
    case P::FocusRect:
        return avm1::Value::null();
    case P::SoundBufTime:
        return 5;
    case P::Quality:
        return QStringLiteral("HIGH");
    case P::XMouse:
    case P::YMouse: {
        bool invertible = false;
        const QPointF local = player->worldOf(*state).inverted(&invertible).map(player->pointerAt_);
        return (p == P::XMouse ? local.x() : local.y()) / 20;
    }
    case P::Count:
        break;
    }
    (void)vm;
    return {};
}

void ScriptClip::setProperty(avm1::Vm& vm, avm1::ClipProperty p, const avm1::Value& v) {
    using P = avm1::ClipProperty;
    if (!state) {
        return;
    }
    DisplayObject& o = *state->object;
    const double n = vm.toNumber(v);
    QTransform& m = o.matrix;
    switch (p) {
    case P::X:
        if (std::isfinite(n)) {
            m = QTransform(m.m11(), m.m12(), m.m21(), m.m22(), n * 20, m.dy());
        }
        break;
    case P::Y:
        if (std::isfinite(n)) {
            m = QTransform(m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), n * 20);
        }
        break;
    case P::XScale:
        if (std::isfinite(n)) {
            m = compose(n / 100, yScaleOf(m), rotationOf(m), m.dx(), m.dy());
        }
        break;
    case P::YScale:
        if (std::isfinite(n)) {
            m = compose(xScaleOf(m), n / 100, rotationOf(m), m.dx(), m.dy());
        }
        break;
    case P::Rotation:
        if (std::isfinite(n)) {
            // Flash keeps the angle in -180..180.
            double r = std::fmod(n, 360);
            r = r > 180 ? r - 360 : r < -180 ? r + 360 : r;
            m = compose(xScaleOf(m), yScaleOf(m), r, m.dx(), m.dy());
        }
        break;
    case P::Alpha:
        if (std::isfinite(n)) {
            o.cxform.mul[3] = avm1::clampToInt(n * 256 / 100);
        }
        break;
    case P::Visible:
        o.visible = vm.toBoolean(v);
        break;
    case P::Width:
    case P::Height: {
        const QRectF local = player->boundsOf(*state);
        const double size = p == P::Width ? local.width() : local.height();
        if (std::isfinite(n) && n >= 0 && size > 0) {
            const double scale = n * 20 / size;
            m = p == P::Width ? compose(scale, yScaleOf(m), rotationOf(m), m.dx(), m.dy())
                              : compose(xScaleOf(m), scale, rotationOf(m), m.dx(), m.dy());
        }
        break;
    }
    case P::Name: // the root takes a name too, though its path stays _level0
        o.name = vm.toString(v);
        break;
    default:
        break;
    }
}

avm1::Clip* ScriptClip::duplicate(const QString& name, int depth) {
    if (!state || !state->parent || depth < -kDepthOffset || depth > kMaxScriptDepth) {
        return nullptr;
    }
    const DisplayObject& source = *state->object;
    DisplayObject copy;
    copy.characterId = source.characterId;
    copy.matrix = source.matrix;
    copy.cxform = source.cxform;
    copy.clipActions = source.clipActions;
    copy.visible = source.visible;
    return player->placeByScript(*state->parent, std::move(copy), name, depth,
                                 state->timeline == &player->emptyTimeline_);
}

avm1::Clip* ScriptClip::attach(const QString& linkage, const QString& name, int depth) {
    if (!state || depth < -kDepthOffset || depth > kMaxScriptDepth) {
        return nullptr;
    }
    auto it = player->movie_->exports.find(linkage);
    if (it == player->movie_->exports.end() || !player->movie_->sprites.count(it->second)) {
        return nullptr;
    }
    DisplayObject object;
    object.characterId = it->second;
    avm1::Clip* made = player->placeByScript(*state, std::move(object), name, depth, false);
    // A class registered for the symbol makes the clip one of its instances (attachMovie runs
    // its constructor once the init object is copied).
    avm1::Vm& vm = *player->vm_;
    if (auto c = vm.registeredClasses.find(linkage); made && c != vm.registeredClasses.end()) {
        made->setProto(vm.get(c->second, QStringLiteral("prototype")).object());
    }
    return made;
}

avm1::Clip* ScriptClip::createEmpty(const QString& name, int depth) {
    if (!state || depth < -kDepthOffset || depth > kMaxScriptDepth) {
        return nullptr;
    }
    return player->placeByScript(*state, DisplayObject(), name, depth, true);
}

void ScriptClip::removeClip() {
    if (!state || !state->parent) {
        return;
    }
    const int d = depth();
    if (d < 0 || d > kMaxScriptDepth) {
        return; // a clip of the timeline stays until its timeline removes it
    }
    player->removeObject(*state->parent, state->depth);
}

int ScriptClip::depth() {
    return state ? state->depth - kDepthOffset : 0;
}

void ScriptClip::swapDepths(const avm1::Value& target) {
    if (!state || !state->parent) {
        return;
    }
    TimelineState& parent = *state->parent;
    int to = 0;
    if (auto* other = dynamic_cast<ScriptClip*>(target.object())) {
        if (!other->state || other->state->parent != &parent) {
            return;
        }
        to = other->state->depth;
    } else {
        // Any depth a clip may stand at, wider than the range clips are made in.
        const double n = player->vm_->toNumber(target);
        if (!std::isfinite(n) || n < -kDepthOffset || n > 2130690045.0) {
            return;
        }
        to = static_cast<int>(n) + kDepthOffset;
    }
    const int from = state->depth;
    if (to == from) {
        return;
    }
    auto mine = parent.displayList.extract(from);
    auto theirs = parent.displayList.extract(to);
    mine.key() = to;
    mine.mapped().dynamic = true; // moved by a script: the timeline no longer owns it
    auto placed = parent.displayList.insert(std::move(mine));
    player->adopt(parent, placed.position->second, to);
    if (!theirs.empty()) {
        theirs.key() = from;
        auto back = parent.displayList.insert(std::move(theirs));
        player->adopt(parent, back.position->second, from);
    }
}

int ScriptClip::nextHighestDepth() {
    if (!state) {
        return 0;
    }
    int next = 0;
    for (const auto& [depth, object] : state->displayList) {
        next = std::max(next, depth - kDepthOffset + 1);
    }
    return next;
}

avm1::Clip* ScriptClip::instanceAtDepth(int depth) {
    if (!state || depth < -kDepthOffset || depth > kMaxScriptDepth) {
        return nullptr;
    }
    auto it = state->displayList.find(depth + kDepthOffset);
    return it != state->displayList.end() && it->second.sprite
               ? player->clipOf(*it->second.sprite)
               : nullptr;
}

void ScriptClip::startDrag(bool lockCenter, const double* rect) {
    if (!state || !state->parent) {
        return;
    }
    Player::Drag drag;
    drag.state = state;
    drag.lockCenter = lockCenter;
    drag.constrained = rect != nullptr;
    if (rect) {
        std::copy(rect, rect + 4, drag.rect);
    }
    if (!lockCenter) {
        // The clip keeps its distance from the pointer.
        bool invertible = false;
        const QPointF local =
            player->worldOf(*state->parent).inverted(&invertible).map(player->pointerAt_);
        drag.offset = QPointF(state->object->matrix.dx(), state->object->matrix.dy()) - local;
    }
    player->drag_ = drag;
    player->dragTo(player->pointerAt_);
}

double ScriptClip::bytesTotal() {
    if (!state || state->timeline == &player->emptyTimeline_) {
        return 0;
    }
    return player->movie_->declaredFileLength;
}

void ScriptClip::stopDrag() {
    player->drag_ = {};
}

} // namespace swf

namespace swf {

avm1::Clip* Player::placeByScript(TimelineState& parent, DisplayObject object, const QString& name,
                                  int depth, bool empty) {
    const int key = depth + kDepthOffset;
    removeObject(parent, key);
    object.name = name;
    object.dynamic = true;
    object.instance = ++instances_;
    object.placedAt = std::max(parent.frame, 0);
    DisplayObject& placed = parent.displayList.emplace(key, std::move(object)).first->second;
    if (empty) {
        if (parent.nesting + 1 <= 32 && liveSprites_ < 20000) {
            startTimeline(parent, placed, key, &emptyTimeline_);
        }
    } else {
        startSprite(parent, placed, key);
    }
    adopt(parent, placed, key);
    if (!placed.sprite) {
        parent.displayList.erase(key);
        return nullptr;
    }
    return clipOf(*placed.sprite);
}

QRectF Player::characterBounds(std::uint16_t id, int nesting) const {
    if (auto s = movie_->shapes.find(id); s != movie_->shapes.end()) {
        return s->second->bounds;
    }
    if (auto m = movie_->morphs.find(id); m != movie_->morphs.end()) {
        return m->second->startBounds;
    }
    if (auto t = movie_->texts.find(id); t != movie_->texts.end()) {
        return t->second->matrix.mapRect(t->second->bounds);
    }
    if (auto e = movie_->editTexts.find(id); e != movie_->editTexts.end()) {
        return e->second->bounds;
    }
    QRectF r;
    if (auto b = movie_->buttons.find(id); b != movie_->buttons.end() && nesting < 32) {
        for (const ButtonRecord& record : b->second->records) {
            if (record.up) {
                r |= record.matrix.mapRect(characterBounds(record.characterId, nesting + 1));
            }
        }
    }
    return r;
}

QRectF Player::boundsOf(const TimelineState& state, int nesting) const {
    QRectF r;
    if (nesting > 32) {
        return r;
    }
    for (const auto& [depth, object] : state.displayList) {
        const QRectF local = object.sprite ? boundsOf(*object.sprite, nesting + 1)
                                           : characterBounds(object.characterId, nesting);
        if (!local.isNull()) {
            r |= object.matrix.mapRect(local);
        }
    }
    return r;
}

QTransform Player::worldOf(const TimelineState& state) const {
    QTransform world;
    for (const TimelineState* s = &state; s && s->parent; s = s->parent) {
        world = world * s->object->matrix;
    }
    return world;
}

void Player::dragTo(QPointF at) {
    if (!drag_.state || !drag_.state->parent) {
        return;
    }
    bool invertible = false;
    const QPointF local = worldOf(*drag_.state->parent).inverted(&invertible).map(at);
    if (!invertible) {
        return;
    }
    QTransform& m = drag_.state->object->matrix;
    QPointF to = local + drag_.offset;
    if (drag_.constrained) {
        to.setX(std::clamp(to.x(), drag_.rect[0] * 20, std::max(drag_.rect[0], drag_.rect[2]) * 20));
        to.setY(std::clamp(to.y(), drag_.rect[1] * 20, std::max(drag_.rect[1], drag_.rect[3]) * 20));
    }
    m = QTransform(m.m11(), m.m12(), m.m21(), m.m22(), to.x(), to.y());
}

} // namespace swf

namespace swf {

// A field of the display list starts with what its DefineEditText record says; the field then
// keeps what scripts set on it for as long as its display object stays.
avm1::Object* ScriptClip::textField(const QString& name) {
    if (!state || name.isEmpty()) {
        return nullptr;
    }
    const int version = player->movie_->version;
    for (auto& [depth, f] : scriptTexts) {
        if (sameName(f->name, name, version)) {
            return f;
        }
    }
    for (auto& [depth, object] : state->displayList) {
        if (object.sprite || !sameName(object.name, name, version)) {
            continue;
        }
        auto e = player->movie_->editTexts.find(object.characterId);
        if (e == player->movie_->editTexts.end()) {
            continue;
        }
        avm1::TextFieldObject*& f = stageTexts[object.instance];
        if (!f) {
            const EditText& t = *e->second;
            f = avm1::TextFieldObject::make(*player->vm_, this, object.name);
            swf::TextFormat format = swf::fieldFormat(t, *player->movie_);
            if (format.font.isEmpty()) {
                format.font = avm1::TextFieldObject::defaultFormat().font;
            }
            f->multiline = t.multiline; // before the HTML is read
            f->start(format, t.initialText, t.html, version);
            f->wordWrap = t.wordWrap;
            f->border = t.border;
            f->background = t.border; // the record's border flag draws both
            f->selectable = !t.noSelect;
            f->password = t.password;
            f->embedFonts = t.useOutlines;
            f->autoSize = t.autoSize ? QStringLiteral("left") : QStringLiteral("none");
            f->variable = t.variableName;
            f->textColor = t.color.rgb() & 0xFFFFFF;
            f->x = object.matrix.dx() / 20.0;
            f->y = object.matrix.dy() / 20.0;
            f->width = t.bounds.width() / 20.0;
            f->height = t.bounds.height() / 20.0;
            f->record = std::make_shared<EditText>(t);
            f->depth = depth - kDepthOffset;
            object.field = f->record;
        }
        return f;
    }
    return nullptr;
}

// A field made by script takes the depth it is given, replacing the field there.
avm1::Object* ScriptClip::createText(avm1::Vm& vm, const QString& name, int depth,
                                     const double* rect) {
    if (!state || depth < -kDepthOffset || depth > kMaxScriptDepth) {
        return nullptr;
    }
    auto* f = avm1::TextFieldObject::make(vm, this, name);
    f->x = rect[0];
    f->y = rect[1];
    f->width = std::max(rect[2], 0.0);
    f->height = std::max(rect[3], 0.0);
    if (auto old = scriptTexts.find(depth); old != scriptTexts.end()) {
        old->second->removed = true;
    }
    scriptTexts[depth] = f;
    f->depth = depth;
    // The field takes its depth on the display list, drawn from a record of its own.
    f->record = std::make_shared<EditText>();
    f->ownBounds = true;
    f->changed();
    const int key = depth + kDepthOffset;
    player->removeObject(*state, key);
    DisplayObject object;
    object.name = name;
    object.dynamic = true;
    object.instance = ++player->instances_;
    object.field = f->record;
    state->displayList.emplace(key, std::move(object));
    return f;
}

void ScriptClip::removeText(avm1::Object* field) {
    for (auto it = scriptTexts.begin(); it != scriptTexts.end(); ++it) {
        if (it->second == field) {
            it->second->removed = true;
            if (state) {
                const auto placed = state->displayList.find(it->first + kDepthOffset);
                if (placed != state->displayList.end() && placed->second.field &&
                    placed->second.field == it->second->record) {
                    player->removeObject(*state, placed->first);
                }
            }
            scriptTexts.erase(it);
            return;
        }
    }
}

void ScriptClip::mark(avm1::Marker& marker) {
    Clip::mark(marker);
    for (const auto& [key, f] : stageTexts) {
        marker.mark(f);
    }
    for (const auto& [key, f] : scriptTexts) {
        marker.mark(f);
    }
}

} // namespace swf

namespace swf {

void Player::showBoundFields(TimelineState& state, int nesting) {
    if (!vm_ || nesting > 32) {
        return;
    }
    ScriptClip* clip = nullptr;
    for (auto& [depth, object] : state.displayList) {
        if (object.sprite) {
            showBoundFields(*object.sprite, nesting + 1);
            continue;
        }
        auto e = movie_->editTexts.find(object.characterId);
        if (e == movie_->editTexts.end() || e->second->variableName.isEmpty()) {
            continue;
        }
        clip = clip ? clip : clipOf(state);
        if (auto* f = avm1::asTextField(clip->textField(object.name))) {
            f->showVariable(*vm_);
        }
    }
}

void Player::bindField(TimelineState& state, const DisplayObject& object) {
    auto e = movie_->editTexts.find(object.characterId);
    if (!vm_ || e == movie_->editTexts.end()) {
        return;
    }
    const QString& name = e->second->variableName;
    if (name.isEmpty() || name.contains(u'.') || name.contains(u'/') || name.contains(u':') ||
        e->second->initialText.isEmpty()) {
        return; // an empty field sets no variable
    }
    ScriptClip* clip = clipOf(state);
    if (vm_->get(clip, name).isUndefined()) {
        vm_->set(clip, name, e->second->initialText);
    }
}

} // namespace swf
