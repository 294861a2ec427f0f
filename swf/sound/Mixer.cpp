#include "Mixer.h"

#include "Decoder.h"

#include <algorithm>
#include <cmath>

namespace swf::sound {

namespace {

// An event sound is decoded whole and kept: ten minutes at its own rate is more than any movie's
// effect or loop, and bounds what a hostile sample count or run of tiny MP3 frames can ask for.
constexpr std::uint64_t kMaxEventSeconds = 600;
// A stream keeps at most this much queued: blocks that carry more than their frames play are
// dropped from the front, so the stream cannot fall ever further behind its timeline.
constexpr std::uint64_t kMaxStreamQueueSeconds = 4;
// Look-ahead guesses at most this many frames past the one entered: at 120 fps, half a second,
// more than any device holds.
constexpr std::size_t kMaxAheadFrames = 60;

std::uint64_t toOutput(std::uint64_t position44, int rate) {
    return position44 * static_cast<std::uint64_t>(rate) / 44100;
}

// The envelope's levels (0..1) at `t44` samples (44.1 kHz) since the start.
void envelopeAt(const std::vector<EnvelopePoint>& points, double t44, double* left, double* right) {
    if (t44 <= points.front().position44) {
        *left = points.front().left / 32768.0;
        *right = points.front().right / 32768.0;
        return;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        const EnvelopePoint& a = points[i - 1];
        const EnvelopePoint& b = points[i];
        if (t44 < b.position44) {
            const double f = (t44 - a.position44) / (double(b.position44) - a.position44);
            *left = (a.left + (double(b.left) - a.left) * f) / 32768.0;
            *right = (a.right + (double(b.right) - a.right) * f) / 32768.0;
            return;
        }
    }
    *left = points.back().left / 32768.0;
    *right = points.back().right / 32768.0;
}

} // namespace

struct Mixer::Stream {
    const StreamHead* head = nullptr;
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<Resampler> resampler;
    int resamplerRate = 0;
    std::vector<float> queue; // interleaved, `channels` a frame, at the output rate
    std::size_t read = 0;     // frames of the queue already played
    int channels = 1;
    bool failed = false;

    std::size_t queued() const { return queue.size() / channels - read; }
};

Mixer::Mixer(int rate, int channels, std::size_t maxDecodedSamples)
    : rate_(rate), outChannels_(std::max(channels, 1)), maxDecoded_(maxDecodedSamples) {}

Mixer::~Mixer() = default;

void Mixer::warn(std::string text) {
    warnings_.push_back(std::move(text));
}

std::vector<std::string> Mixer::takeWarnings() {
    return std::exchange(warnings_, {});
}

void Mixer::setClipTransform(int clip, const SoundTransform& transform) {
    transforms_[clip] = transform;
}

bool Mixer::sounding() const {
    if (!channels_.empty()) {
        return true;
    }
    return std::any_of(streams_.begin(), streams_.end(),
                       [](const auto& s) { return s.second->queued() > 0; });
}

void Mixer::setLookAhead(const Movie* movie) {
    lookAhead_ = movie;
    blockFrames_.clear();
    if (movie) {
        const auto& frames = movie->root.frames;
        for (std::size_t f = 0; f < frames.size(); ++f) {
            if (frames[f].streamBlock) {
                blockFrames_[&*frames[f].streamBlock] = static_cast<int>(f);
            }
        }
    }
}

void Mixer::frameEntered(int rootFrame, bool rootPlays) {
    ++paceFrames_;
    paceBlockEntered_ = std::exchange(paceBlock_, false);
    const int previous = std::exchange(entered_, rootFrame);
    if (ahead_.empty()) {
        return;
    }
    if (ahead_.front().frame != rootFrame) {
        // The next frame, whose block came early with the frame before, was never guessed.
        if (rootFrame != previous + 1 || rootFrame > ahead_.front().frame) {
            dropAhead();
        }
        return;
    }
    // The guess held: what it started for this frame is the frame's own now.
    for (Channel& c : channels_) {
        if (c.guessed == rootFrame) {
            c.guessed = -1;
        }
    }
    guesses_.erase(std::remove_if(guesses_.begin(), guesses_.end(),
                                  [&](const Guess& g) { return g.frame == rootFrame; }),
                   guesses_.end());
    ahead_.pop_front();
    if (!rootPlays) {
        dropAhead();
    }
}

std::uint64_t Mixer::queueEnd(const Stream& s) const {
    return mixed_ + s.queued();
}

// Drops what look-ahead guessed and has not been mixed yet: the frames it went past were not
// entered as guessed. It walks on again from the next block the player hands over.
void Mixer::dropAhead() {
    if (ahead_.empty()) {
        return;
    }
    const Ahead first = ahead_.front();
    if (auto root = streams_.find(0); root != streams_.end() && !root->second->failed) {
        Stream& s = *root->second;
        const std::uint64_t keep = first.at > mixed_ ? first.at - mixed_ : 0;
        s.queue.resize((s.read + std::min<std::uint64_t>(keep, s.queued())) * s.channels);
    }
    channels_.erase(std::remove_if(channels_.begin(), channels_.end(),
                                   [](const Channel& c) { return c.guessed >= 0; }),
                    channels_.end());
    guesses_.clear();
    walked_ = -1;
    ahead_.clear();
}

// Walks the root timeline on past the frames entered and guessed, handing over their blocks and
// starting their event sounds, until the root stream holds `frames` beyond what is mixed.
void Mixer::fillAhead(std::size_t frames) {
    if (!lookAhead_ || walked_ < 0) {
        return;
    }
    auto root = streams_.find(0);
    if (root == streams_.end() || root->second->failed || !root->second->head) {
        return;
    }
    Stream& s = *root->second;
    const auto& timeline = lookAhead_->root.frames;
    while (s.queued() < frames && ahead_.size() < kMaxAheadFrames &&
           walked_ + 1 < static_cast<int>(timeline.size())) {
        const int f = ++walked_;
        const Frame& frame = timeline[f];
        Ahead a;
        a.frame = f;
        // Where the frame's sound begins: its place by the frame rate, or the end of what the
        // stream holds, if that comes first.
        std::uint64_t at = queueEnd(s);
        if (frameRate_ > 0) {
            const auto k = static_cast<double>(paceFrames_ + ahead_.size());
            at = std::min<std::uint64_t>(
                at, paceStart_ + static_cast<std::uint64_t>(std::floor(k * rate_ / frameRate_)));
        }
        a.at = std::max(at, mixed_);
        for (const SoundStart& start : frame.sounds) {
            auto sound = lookAhead_->sounds.find(start.soundId);
            if (!start.info.stop && sound != lookAhead_->sounds.end()) {
                SoundEvent e;
                e.sound = sound->second.get();
                e.info = &start.info;
                this->start(e, a.at, f);
                guesses_.push_back({f, &start.info, false});
            }
        }
        if (frame.streamBlock && !frame.streamBlock->data.isEmpty()) {
            a.block = &*frame.streamBlock;
            if (!append(s, *a.block, false)) {
                ahead_.push_back(a);
                return;
            }
        }
        a.end = queueEnd(s);
        ahead_.push_back(a);
    }
}

// A start the player reports that look-ahead already made for the frame it guessed.
bool Mixer::claimGuessed(const SoundEvent& e) {
    if (ahead_.empty() || e.clip != 0) {
        return false;
    }
    for (Guess& g : guesses_) {
        if (g.frame == ahead_.front().frame && !g.claimed && g.from == e.info) {
            g.claimed = true;
            return true;
        }
    }
    return false;
}

std::optional<std::size_t> Mixer::framesUntilNextFrame(std::size_t lag) const {
    auto root = streams_.find(0);
    if (root == streams_.end() || root->second->failed) {
        return std::nullopt;
    }
    const std::uint64_t heard = mixed_ - std::min<std::uint64_t>(lag, mixed_);
    if (heard >= paceEnd_) {
        // All it was given is heard: the next frame is due at once, if this one brought sound.
        return paceBlockEntered_ ? std::optional<std::size_t>(0) : std::nullopt;
    }
    std::uint64_t target = paceEnd_;
    if (frameRate_ > 0) {
        // Frame n of the stream ends at n * rate / fps, rounded down (12 fps at 44.1 kHz: 3675
        // each).
        target = std::min<std::uint64_t>(
            target, paceStart_ + static_cast<std::uint64_t>(
                                     std::floor(paceFrames_ * double(rate_) / frameRate_)));
    }
    return target > heard ? static_cast<std::size_t>(target - heard) : 0;
}

void Mixer::stopAll() {
    removeChannels([](const Channel&) { return true; }, false);
    streams_.clear();
    ahead_.clear();
    guesses_.clear();
    walked_ = -1;
}

std::shared_ptr<const Mixer::Decoded> Mixer::decoded(const SoundDefinition* sound) {
    if (auto it = sounds_.find(sound); it != sounds_.end()) {
        return it->second;
    }
    auto d = std::make_shared<Decoded>();
    sounds_[sound] = d; // a sound that fails stays silent, and warns once
    std::string error;
    auto decoder = Decoder::create(sound->format, &error);
    if (!decoder) {
        warn("sound: " + error);
        return d;
    }
    std::vector<float> native;
    if (!decoder->decode(sound->data, native, &error)) {
        warn("sound: " + error + " (what decoded before is played)");
    }
    const int ch = decoder->channels();
    std::size_t frames = native.size() / ch;
    std::size_t skip = sound->format.codec == SoundCodec::Mp3
                           ? std::min<std::size_t>(std::max<int>(sound->seekSamples, 0), frames)
                           : 0;
    frames -= skip;
    if (sound->sampleCount > 0) {
        frames = std::min<std::size_t>(frames, sound->sampleCount);
    }
    frames = std::min<std::size_t>(frames, kMaxEventSeconds * decoder->rate());
    const std::size_t samples =
        static_cast<std::size_t>(std::ceil(double(frames) * rate_ / decoder->rate()) * ch);
    if (samples > maxDecoded_ - std::min(decodedSamples_, maxDecoded_)) {
        if (!std::exchange(decodedCapWarned_, true)) {
            warn("sound: the movie's sounds decode to more than " + std::to_string(maxDecoded_) +
                 " samples in all; those past it play silent");
        }
        return d;
    }
    decodedSamples_ += samples;
    d->channels = ch;
    Resampler resampler(decoder->rate(), rate_, ch);
    resampler.convert(native.data() + skip * ch, frames, d->samples, true);
    return d;
}

void Mixer::handle(const SoundEvent& e) {
    switch (e.kind) {
    case SoundEvent::Kind::Start:
        if (!claimGuessed(e)) {
            start(e, mixed_);
        }
        break;
    case SoundEvent::Kind::StreamBlock:
        streamBlock(e);
        break;
    case SoundEvent::Kind::StreamStop:
        if (e.clip == 0) {
            dropAhead();
            walked_ = -1;
        }
        streams_.erase(e.clip);
        break;
    case SoundEvent::Kind::Stop:
        removeChannels(
            [&](const Channel& c) {
                return (e.clip < 0 || c.clip == e.clip) && (!e.sound || c.id == e.sound);
            },
            false);
        break;
    case SoundEvent::Kind::Transform:
        setClipTransform(e.clip, {e.transform[0], e.transform[1], e.transform[2], e.transform[3]});
        break;
    }
}

template <class Pred> void Mixer::removeChannels(Pred gone, bool completed) {
    auto end = std::remove_if(channels_.begin(), channels_.end(), [&](const Channel& c) {
        if (!gone(c)) {
            return false;
        }
        if (c.token != 0) {
            ended_.push_back({c.token, completed});
        }
        return true;
    });
    channels_.erase(end, channels_.end());
}

void Mixer::start(const SoundEvent& e, std::uint64_t at, int guessed) {
    const SoundInfo* given = e.info ? e.info : e.ownInfo ? &*e.ownInfo : nullptr;
    if (!e.sound || !given) {
        if (e.token != 0) {
            ended_.push_back({e.token, false});
        }
        return;
    }
    const SoundInfo& info = *given;
    auto same = [&](const Channel& c) { return c.id == e.sound; };
    if (info.stop) {
        removeChannels(same, false);
        return;
    }
    auto refuse = [&] {
        if (e.token != 0) {
            ended_.push_back({e.token, false});
        }
    };
    if (info.noMultiple && std::any_of(channels_.begin(), channels_.end(), same)) {
        refuse();
        return;
    }
    Channel c;
    c.token = e.token;
    c.id = e.sound;
    c.from = e.info;
    c.at = at;
    c.guessed = guessed;
    c.clip = e.clip;
    c.sound = decoded(e.sound);
    c.info = info;
    const std::size_t length = c.sound->samples.size() / c.sound->channels;
    const std::size_t begin = info.inPoint ? toOutput(*info.inPoint, rate_) : 0;
    std::size_t end = info.outPoint ? toOutput(*info.outPoint, rate_) : length;
    end = std::min(end, length);
    if (begin >= end) {
        refuse();
        return;
    }
    c.begin = begin;
    c.span = end - begin;
    c.total = static_cast<std::uint64_t>(c.span) * std::max(info.loops, 1);
    channels_.push_back(std::move(c));
}

void Mixer::streamBlock(const SoundEvent& e) {
    if (!e.head || !e.block) {
        return;
    }
    if (e.clip == 0 && lookAhead_) {
        const bool guessed = std::any_of(ahead_.begin(), ahead_.end(),
                                         [&](const Ahead& a) { return a.block == e.block; });
        if (!e.restart && guessed && streams_.count(0) > 0) {
            // Handed over already: the frame's sound ends where the block does.
            for (const Ahead& a : ahead_) {
                if (a.block == e.block) {
                    paceEnd_ = std::max(paceEnd_, a.end);
                }
            }
            paceBlock_ = true;
            return;
        }
        dropAhead();
        auto frame = blockFrames_.find(e.block);
        walked_ = frame == blockFrames_.end() ? -1 : frame->second;
    }
    auto& slot = streams_[e.clip];
    if (slot && slot->head != e.head) {
        slot.reset();
    }
    const bool fresh = !slot || e.restart;
    if (!slot) {
        slot = std::make_unique<Stream>();
        slot->head = e.head;
        std::string error;
        slot->decoder = Decoder::create(e.head->stream, &error);
        if (!slot->decoder) {
            warn("stream sound: " + error);
            slot->failed = true;
        } else {
            slot->channels = slot->decoder->channels();
        }
    } else if (e.restart && !slot->failed) {
        slot->decoder->reset();
        if (slot->resampler) {
            slot->resampler->reset();
        }
        slot->queue.clear();
        slot->read = 0;
    }
    Stream& s = *slot;
    if (s.failed) {
        return;
    }
    if (fresh && e.clip == 0) {
        paceFrames_ = 0;
        paceStart_ = mixed_;
        paceEnd_ = mixed_;
    }
    const std::size_t before = s.queued();
    if (!append(s, *e.block, fresh)) {
        return;
    }
    if (e.clip == 0) {
        paceEnd_ = queueEnd(s);
        // A block that decodes to nothing (an empty MP3 block, damaged bytes) leaves the frame
        // rate to pace its frame.
        if (s.queued() > before) {
            paceBlock_ = true;
        }
    }
}

// Decodes a block and queues its samples behind the stream's; false when the codec fails.
bool Mixer::append(Stream& s, const StreamBlock& block, bool fresh) {
    std::vector<float> native;
    std::string error;
    if (!s.decoder->decode(block.data, native, &error)) {
        warn("stream sound: " + error);
        s.failed = true;
        return false;
    }
    const int ch = s.channels;
    std::size_t frames = native.size() / ch;
    std::size_t skip = 0;
    if (fresh) {
        skip = std::min<std::size_t>(std::max(block.seekSamples, 0), frames);
    }
    if (!s.resampler || s.resamplerRate != s.decoder->rate()) {
        s.resamplerRate = s.decoder->rate();
        s.resampler = std::make_unique<Resampler>(s.resamplerRate, rate_, ch);
    }
    // Played frames are let go once they are half the queue, so it does not grow.
    if (s.read > 0 && s.read * 2 >= s.queue.size() / ch) {
        s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(s.read * ch));
        s.read = 0;
    }
    s.resampler->convert(native.data() + skip * ch, frames - skip, s.queue);
    const std::size_t cap = kMaxStreamQueueSeconds * rate_;
    if (s.queued() > cap) {
        s.read += s.queued() - cap;
    }
    return true;
}

void Mixer::mix(std::int16_t* out, std::size_t frames) {
    fillAhead(frames);
    left_.assign(frames, 0.0);
    right_.assign(frames, 0.0);
    auto transformOf = [&](int clip) -> const SoundTransform* {
        auto it = transforms_.find(clip);
        return it == transforms_.end() ? nullptr : &it->second;
    };
    auto add = [&](std::size_t i, double l, double r, const SoundTransform* t) {
        if (t) {
            const double tl = l * t->leftToLeft + r * t->rightToLeft;
            const double tr = r * t->rightToRight + l * t->leftToRight;
            l = tl;
            r = tr;
        }
        left_[i] += l;
        right_[i] += r;
    };

    for (Channel& c : channels_) {
        const float* s = c.sound->samples.data();
        const int ch = c.sound->channels;
        const SoundTransform* t = transformOf(c.clip);
        const bool envelope = !c.info.envelope.empty();
        // A start look-ahead placed later in this output begins there.
        const std::size_t first =
            c.at > mixed_ ? static_cast<std::size_t>(std::min<std::uint64_t>(c.at - mixed_, frames))
                          : 0;
        for (std::size_t i = first; i < frames && c.played < c.total; ++i, ++c.played) {
            const std::size_t at = (c.begin + c.played % c.span) * ch;
            double l = s[at];
            double r = ch > 1 ? s[at + 1] : l;
            if (envelope) {
                double el = 1, er = 1;
                envelopeAt(c.info.envelope, c.played * 44100.0 / rate_, &el, &er);
                l *= el;
                r *= er;
            }
            add(i, l, r, t);
        }
    }
    removeChannels([](const Channel& c) { return c.played >= c.total; }, true);

    for (auto& [clip, stream] : streams_) {
        Stream& s = *stream;
        const int ch = s.channels;
        const SoundTransform* t = transformOf(clip);
        const std::size_t n = std::min(frames, s.queued());
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = (s.read + i) * ch;
            const double l = s.queue[at];
            add(i, l, ch > 1 ? s.queue[at + 1] : l, t);
        }
        s.read += n;
    }
    mixed_ += frames;

    auto sample = [](double v) {
        const double scaled = std::nearbyint(v * 32768.0);
        return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
    };
    if (const SoundTransform* t = transformOf(-1)) {
        for (std::size_t i = 0; i < frames; ++i) {
            const double l = left_[i], r = right_[i];
            left_[i] = l * t->leftToLeft + r * t->rightToLeft;
            right_[i] = r * t->rightToRight + l * t->leftToRight;
        }
    }
    for (std::size_t i = 0; i < frames; ++i) {
        std::int16_t* frame = out + i * outChannels_;
        if (outChannels_ == 1) {
            frame[0] = sample((left_[i] + right_[i]) / 2);
            continue;
        }
        frame[0] = sample(left_[i]);
        frame[1] = sample(right_[i]);
        std::fill(frame + 2, frame + outChannels_, std::int16_t{0});
    }
}

} // namespace swf::sound
