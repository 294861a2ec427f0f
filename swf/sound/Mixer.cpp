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

Mixer::Mixer(int rate, int channels) : rate_(rate), outChannels_(std::max(channels, 1)) {}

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

void Mixer::frameEntered() {
    ++paceFrames_;
    paceBlockEntered_ = std::exchange(paceBlock_, false);
}

std::optional<std::size_t> Mixer::framesUntilNextFrame(std::size_t ahead) const {
    auto root = streams_.find(0);
    if (root == streams_.end() || root->second->failed) {
        return std::nullopt;
    }
    if (root->second->queued() == 0) {
        // All it was given is played: the next frame is due at once, if this one brought sound.
        return paceBlockEntered_ ? std::optional<std::size_t>(0) : std::nullopt;
    }
    const std::size_t queued = root->second->queued() - std::min(ahead, root->second->queued());
    if (frameRate_ <= 0) {
        return queued;
    }
    // Frame n of the stream ends at n * rate / fps, rounded down (12 fps at 44.1 kHz: 3675 each).
    const auto due =
        static_cast<std::uint64_t>(std::floor(paceFrames_ * double(rate_) / frameRate_));
    if (pacePlayed_ >= due) {
        return 0;
    }
    return std::min<std::uint64_t>(queued, due - pacePlayed_);
}

void Mixer::stopAll() {
    removeChannels([](const Channel&) { return true; }, false);
    streams_.clear();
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
    d->channels = ch;
    Resampler resampler(decoder->rate(), rate_, ch);
    resampler.convert(native.data() + skip * ch, frames, d->samples, true);
    return d;
}

void Mixer::handle(const SoundEvent& e) {
    switch (e.kind) {
    case SoundEvent::Kind::Start:
        start(e);
        break;
    case SoundEvent::Kind::StreamBlock:
        streamBlock(e);
        break;
    case SoundEvent::Kind::StreamStop:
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

void Mixer::start(const SoundEvent& e) {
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
        pacePlayed_ = 0;
    }
    std::vector<float> native;
    std::string error;
    if (!s.decoder->decode(e.block->data, native, &error)) {
        warn("stream sound: " + error);
        s.failed = true;
        return;
    }
    const int ch = s.channels;
    std::size_t frames = native.size() / ch;
    std::size_t skip = 0;
    if (fresh) {
        skip = std::min<std::size_t>(std::max(e.block->seekSamples, 0), frames);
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
    const std::size_t before = s.queued();
    s.resampler->convert(native.data() + skip * ch, frames - skip, s.queue);
    // A block that decodes to nothing (an empty MP3 block, damaged bytes) leaves the frame rate
    // to pace its frame.
    if (e.clip == 0 && s.queued() > before) {
        paceBlock_ = true;
    }
    const std::size_t cap = kMaxStreamQueueSeconds * rate_;
    if (s.queued() > cap) {
        s.read += s.queued() - cap;
    }
}

void Mixer::mix(std::int16_t* out, std::size_t frames) {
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
        for (std::size_t i = 0; i < frames && c.played < c.total; ++i, ++c.played) {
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
    // The root stream's place moves with the output, also where it had nothing to play.
    if (streams_.count(0) > 0) {
        pacePlayed_ += frames;
    }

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
