/*
 * Turns encoded movie sound into interleaved float samples and changes their sample rate.
 * Decoder::create picks between plain PCM, unpacked by hand, and a libavcodec decoder; both append
 * to the caller's vector and leave what it already holds. For MP3, mp3FrameLength cuts the data
 * into frames, and each goes through send to the codec and through appendFrame to the output. The
 * codec context and the resampler context carry state from one call to the next, so blocks must
 * arrive in playing order, with reset between unrelated stretches of sound.
 */
#include "Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace swf::sound {

namespace {

// Uncompressed sound: 8-bit samples are unsigned, 16-bit ones signed little-endian. Format 0
// ("native") was written by Intel machines in the movies that carry it, so it reads the same.
class PcmDecoder final : public Decoder {
public:
    explicit PcmDecoder(const SoundFormat& f) : format_(f) {}

    bool decode(const QByteArray& data, std::vector<float>& out, std::string*) override {
        const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
        const std::size_t n = static_cast<std::size_t>(data.size());
        // One frame is a sample for each channel: 16-bit stereo takes 4 bytes, so 10 bytes of data
        // give 2 frames and the last 2 bytes are ignored.
        const std::size_t frameBytes = (format_.sixteenBit ? 2u : 1u) * format_.channels();
        // A trailing partial frame is dropped, not read past.
        const std::size_t frames = n / frameBytes;
        out.reserve(out.size() + frames * format_.channels());
        if (format_.sixteenBit) {
            for (std::size_t i = 0; i + 1 < frames * frameBytes; i += 2) {
                // The narrowing to int16_t restores the sign: bytes 00 80 make 0x8000, which
                // becomes -32768 and then -1.0.
                const auto v = static_cast<std::int16_t>(p[i] | (p[i + 1] << 8));
                out.push_back(v / 32768.0f);
            }
        } else {
            for (std::size_t i = 0; i < frames * frameBytes; ++i) {
                // Unsigned samples rest at 128, so 0 becomes -1.0, 128 becomes 0 and 255 about
                // 0.992.
                out.push_back((p[i] - 128) / 128.0f);
            }
        }
        return true;
    }
    // Nothing is carried between PCM blocks, so there is nothing to clear.
    void reset() override {}
    int rate() const override { return format_.decodedRate(); }
    int channels() const override { return format_.channels(); }

private:
    SoundFormat format_;
};

// Samples of an AVFrame, any of libavcodec's sample formats, appended interleaved as float in
// `wanted` channels (a frame with fewer repeats its last channel, one with more drops the rest).
void appendFrame(const AVFrame& f, int wanted, std::vector<float>& out) {
    const int channels = f.ch_layout.nb_channels;
    if (channels <= 0) {
        return;
    }
    const auto format = static_cast<AVSampleFormat>(f.format);
    const bool planar = av_sample_fmt_is_planar(format);
    // Mapping planar formats to their packed twins lets one switch serve both; only the plane and
    // the index differ.
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    auto sample = [&](int s, int c) -> float {
        const int plane = planar ? c : 0;
        const int index = planar ? s : s * channels + c;
        const uint8_t* base = f.extended_data[plane];
        switch (packed) {
        case AV_SAMPLE_FMT_U8:
            return (base[index] - 128) / 128.0f;
        case AV_SAMPLE_FMT_S16:
            return reinterpret_cast<const int16_t*>(base)[index] / 32768.0f;
        case AV_SAMPLE_FMT_S32:
            // The division is done in double, because a float cannot hold all 32-bit values
            // exactly; only the result is narrowed.
            return static_cast<float>(reinterpret_cast<const int32_t*>(base)[index] / 2147483648.0);
        case AV_SAMPLE_FMT_FLT:
            return reinterpret_cast<const float*>(base)[index];
        case AV_SAMPLE_FMT_DBL:
            return static_cast<float>(reinterpret_cast<const double*>(base)[index]);
        // Sample formats not listed above become silence, which keeps the length of the sound
        // right.
        default:
            return 0;
        }
    };
    for (int s = 0; s < f.nb_samples; ++s) {
        for (int c = 0; c < wanted; ++c) {
            // A codec fed damaged bytes may put out NaN or infinities: they are silence here.
            const float v = sample(s, std::min(c, channels - 1));
            out.push_back(std::isfinite(v) ? v : 0.0f);
        }
    }
}

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Owns the codec context and one packet and one frame that send reuses for each call. Instances
// come from open, which returns them only once the codec is ready.
class AvDecoder final : public Decoder {
public:
    // The free functions accept null pointers, so an object that open gives up on halfway is
    // released here too.
    ~AvDecoder() override {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&context_);
    }

    static std::unique_ptr<Decoder> open(const SoundFormat& f, std::string* error) {
        AVCodecID id = AV_CODEC_ID_NONE;
        switch (f.codec) {
        case SoundCodec::Adpcm:
            id = AV_CODEC_ID_ADPCM_SWF;
            break;
        case SoundCodec::Mp3:
            id = AV_CODEC_ID_MP3;
            break;
        case SoundCodec::Nelly16k:
        case SoundCodec::Nelly8k:
        case SoundCodec::Nellymoser:
            id = AV_CODEC_ID_NELLYMOSER;
            break;
        case SoundCodec::Speex:
            id = AV_CODEC_ID_SPEEX;
            break;
        // Codecs not listed keep AV_CODEC_ID_NONE, for which no decoder is found, so they end in
        // the error below.
        default:
            break;
        }
        const AVCodec* codec = avcodec_find_decoder(id);
        if (!codec) {
            *error = std::string("no decoder for ") + avcodec_get_name(id);
            return nullptr;
        }
        std::unique_ptr<AvDecoder> d(new AvDecoder);
        d->mp3_ = f.codec == SoundCodec::Mp3;
        d->rate_ = f.decodedRate();
        // Speex is opened as mono whatever the format says.
        d->channels_ = f.codec == SoundCodec::Speex ? 1 : f.channels();
        d->context_ = avcodec_alloc_context3(codec);
        d->packet_ = av_packet_alloc();
        d->frame_ = av_frame_alloc();
        if (!d->context_ || !d->packet_ || !d->frame_) {
            *error = "out of memory";
            return nullptr;
        }
        // Rate and layout must be set before avcodec_open2, since a codec whose data does not
        // state them takes them from the context.
        d->context_->sample_rate = d->rate_;
        av_channel_layout_default(&d->context_->ch_layout, d->channels_);
        if (const int r = avcodec_open2(d->context_, codec, nullptr); r < 0) {
            *error = std::string(avcodec_get_name(id)) + ": " + avError(r);
            return nullptr;
        }
        return d;
    }

    bool decode(const QByteArray& data, std::vector<float>& out, std::string* error) override {
        const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
        const std::size_t n = static_cast<std::size_t>(data.size());
        if (!mp3_) {
            return send(p, n, out, error);
        }
        // MP3: frame by frame; bytes that start no frame are passed over to the next header.
        std::size_t at = 0;
        // A header needs 4 bytes. A frame cut off by the end of the data also has length 0, so it
        // is stepped over and not kept for the next call.
        while (at + 4 <= n) {
            const int length = mp3FrameLength(p + at, n - at);
            if (length == 0) {
                ++at;
                continue;
            }
            // A failure ends the block at once, but samples of earlier frames stay in out.
            if (!send(p + at, static_cast<std::size_t>(length), out, error)) {
                return false;
            }
            at += static_cast<std::size_t>(length);
        }
        return true;
    }

    // Drops what the codec remembers of earlier packets; rate_ keeps the last value a frame gave
    // it.
    void reset() override { avcodec_flush_buffers(context_); }
    int rate() const override { return rate_; }
    int channels() const override { return channels_; }

private:
    AvDecoder() = default;

    // Decodes one packet and appends all the frames it yields, which may be none when the codec
    // holds output back.
    bool send(const unsigned char* p, std::size_t n, std::vector<float>& out, std::string* error) {
        // libavcodec takes an empty packet as the end of the stream and would refuse later ones,
        // so empty data must not reach it.
        if (n == 0) {
            return true;
        }
        // The bytes are copied because libavcodec needs zeroed padding after the data, which
        // av_new_packet provides and the caller's buffer may lack.
        if (av_new_packet(packet_, static_cast<int>(n)) < 0) {
            *error = "out of memory";
            return false;
        }
        std::memcpy(packet_->data, p, n);
        int r = avcodec_send_packet(context_, packet_);
        // The codec holds its own reference if it needs the data, so ours is dropped before the
        // result is checked, on success and failure alike.
        av_packet_unref(packet_);
        if (r < 0) {
            *error = avError(r);
            return false;
        }
        while ((r = avcodec_receive_frame(context_, frame_)) >= 0) {
            // MP3 frames say their own rate and channels; what differs from the format's is
            // taken as the frames say.
            rate_ = frame_->sample_rate > 0 ? frame_->sample_rate : rate_;
            // Unlike the rate, the output channel count stays fixed: a mono frame in a stereo
            // sound has each sample written twice.
            appendFrame(*frame_, channels_, out);
            av_frame_unref(frame_);
        }
        // EAGAIN only means that the codec wants more input, the normal way out of the loop.
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
            *error = avError(r);
            return false;
        }
        return true;
    }

    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool mp3_ = false;
    int rate_ = 0;
    int channels_ = 1;
};

} // namespace

// Returns null with *error set when the codec cannot be opened, so error must point to a string.
// PCM needs no setup that could fail.
std::unique_ptr<Decoder> Decoder::create(const SoundFormat& format, std::string* error) {
    if (format.codec == SoundCodec::PcmNative || format.codec == SoundCodec::PcmLittle) {
        return std::make_unique<PcmDecoder>(format);
    }
    return AvDecoder::open(format, error);
}

// Returns the whole length in bytes, header included, of the Layer III frame starting at p, or 0
// if none starts there or it does not fit in the available bytes.
int mp3FrameLength(const unsigned char* p, std::size_t available) {
    if (available < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) {
        return 0;
    }
    const int version = (p[1] >> 3) & 3; // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    const int layer = (p[1] >> 1) & 3;   // 1 Layer III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    // Reserved values are refused, as is bitrate index 0, whose header gives no bitrate to compute
    // a length from. This also keeps the table lookups below in range and the divisor above zero.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return 0;
    }
    static constexpr int kBitrates[2][15] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}, // MPEG-1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},     // MPEG-2 and 2.5
    };
    static constexpr int kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const bool mpeg1 = version == 3;
    // For bytes FF FB 90 00 the version is 3 and the bitrate index 9, so 128000 bits a second at
    // 44100 Hz: 144 * 128000 / 44100 gives 417 bytes, or 418 with the padding bit set.
    const int bitrate = kBitrates[mpeg1 ? 0 : 1][bitrateIndex] * 1000;
    const int rate = kRates[version][rateIndex];
    // Layer III: 1152 samples a frame in MPEG-1 (144 = 1152 / 8), 576 in MPEG-2 and 2.5 (72).
    const int length = (mpeg1 ? 144 : 72) * bitrate / rate + padding;
    return static_cast<std::size_t>(length) <= available ? length : 0;
}

Resampler::Resampler(int inRate, int outRate, int channels)
    : inRate_(inRate), outRate_(outRate), channels_(channels) {
    if (passesThrough()) {
        return;
    }
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    // Layout and sample format are the same on both sides, so only the rate changes.
    if (swr_alloc_set_opts2(&context_, &layout, AV_SAMPLE_FMT_FLT, outRate, &layout,
                            AV_SAMPLE_FMT_FLT, inRate, 0, nullptr) < 0 ||
        swr_init(context_) < 0) {
        // Leaves context_ null, which convert and reset take as having nothing to work with.
        swr_free(&context_);
    }
}

Resampler::~Resampler() {
    swr_free(&context_);
}

void Resampler::reset() {
    if (context_) {
        // Closing and initialising again discards the samples still held in the filter but keeps
        // the configured rates and layout.
        swr_close(context_);
        swr_init(context_);
    }
}

// frames counts samples per channel, so in holds frames * channels_ floats. With flush set, the
// tail the filter still holds is appended as well.
void Resampler::convert(const float* in, std::size_t frames, std::vector<float>& out, bool flush) {
    if (passesThrough()) {
        out.insert(out.end(), in, in + frames * channels_);
        return;
    }
    if (!context_) {
        return;
    }
    auto run = [&](const float* src, int count) {
        // This is an upper limit that includes samples delayed from earlier calls, so out is grown
        // to it and trimmed afterwards to what was made.
        const int room = swr_get_out_samples(context_, count);
        if (room <= 0) {
            return 0;
        }
        const std::size_t start = out.size();
        out.resize(start + static_cast<std::size_t>(room) * channels_);
        // Taken after the resize, which may move the storage. Interleaved data has a single plane,
        // so one pointer is enough.
        auto* dst = reinterpret_cast<uint8_t*>(out.data() + start);
        const auto* source = reinterpret_cast<const uint8_t*>(src);
        // A null source tells libswresample to drain its delayed samples.
        const int made = swr_convert(context_, &dst, room, src ? &source : nullptr, count);
        // A negative result is an error; counting it as 0 returns out to its former size.
        out.resize(start + static_cast<std::size_t>(std::max(made, 0)) * channels_);
        return made;
    };
    if (frames > 0) {
        run(in, static_cast<int>(frames));
    }
    // Must follow the new input, as the tail belongs after it.
    if (flush) {
        run(nullptr, 0);
    }
}

} // namespace swf::sound
