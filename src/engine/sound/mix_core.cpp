#include "engine/sound/mix_core.h"

#include <algorithm>
#include <cmath>

namespace engine::sound {

namespace {

// Gain changes while a source plays are spread over this many output frames
// (about 5 ms at 48 kHz) so volume sliders do not crackle.
constexpr int kGainRampFrames = 256;

// Where the output limiter starts to bend: below it the mix passes untouched.
constexpr float kLimiterKnee = 0.8f;

// Bends loud peaks smoothly towards full scale instead of cutting them flat,
// which sounds far less harsh when several loud sources meet.
float limit(float v) {
    const float size = std::fabs(v);
    if (size <= kLimiterKnee) return v;
    const float room = 1.0f - kLimiterKnee;
    return std::copysign(kLimiterKnee + room * std::tanh((size - kLimiterKnee) / room), v);
}

}  // namespace

class MixCore::CoreSource final : public Source {
  public:
    explicit CoreSource(std::mutex& mutex) : mutex_(mutex) {}

    void setClip(const Clip* clip) override {
        std::lock_guard lock(mutex_);
        if (clip == clip_) return;
        clip_ = clip;
        cachedFrom_ = nullptr;
        stopLocked();
    }
    const Clip* clip() const override {
        std::lock_guard lock(mutex_);
        return clip_;
    }
    void play() override {
        std::lock_guard lock(mutex_);
        pos_ = 0.0;
        cachedFrom_ = nullptr;  // the clip's samples may have arrived or changed since
        playing_ = clip_ && clip_->frames() > 0 && clip_->sampleRate > 0;
        waiting_ = !playing_ && clip_ && clip_->arriving;
        freshStart_ = true;
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        stopLocked();
    }
    bool isPlaying() const override {
        std::lock_guard lock(mutex_);
        return playing_ || waiting_;
    }
    void setLoop(bool loop) override {
        std::lock_guard lock(mutex_);
        loop_ = loop;
    }
    bool loop() const override {
        std::lock_guard lock(mutex_);
        return loop_;
    }
    void setVolume(float linear01) override {
        std::lock_guard lock(mutex_);
        volume_ = linear01 > 0.0f ? std::min(linear01, 1.0f) : 0.0f;
    }
    float volume() const override {
        std::lock_guard lock(mutex_);
        return volume_;
    }
    void setPitch(float rate) override {
        std::lock_guard lock(mutex_);
        pitch_ = rate >= 0.25f ? std::min(rate, 4.0f) : 0.25f;  // NaN too
    }
    float pitch() const override {
        std::lock_guard lock(mutex_);
        return pitch_;
    }
    void setGroup(Group group) override {
        std::lock_guard lock(mutex_);
        group_ = group;
    }
    Group group() const override {
        std::lock_guard lock(mutex_);
        return group_;
    }
    double position() const override {
        std::lock_guard lock(mutex_);
        return playing_ ? pos_ / clip_->sampleRate : 0.0;
    }

    // The rest runs with the core's lock held.

    // A source waiting for its clip's samples starts from the top once they are in.
    bool readyLocked() {
        if (playing_) return true;
        if (!waiting_ || clip_->arriving) return false;
        waiting_ = false;
        playing_ = clip_->frames() > 0 && clip_->sampleRate > 0;
        pos_ = 0.0;
        freshStart_ = true;
        return playing_;
    }

    void advanceLocked(double seconds) {
        if (!readyLocked()) return;
        pos_ += seconds * clip_->sampleRate * pitch_;
        const double length = static_cast<double>(clip_->frames());
        if (pos_ < length) return;
        if (loop_) {
            pos_ = std::fmod(pos_, length);
        } else {
            stopLocked();
        }
    }

    void mixLocked(const Mixer& mixer, int outputRate, float* out, int frames) {
        if (!readyLocked()) return;
        const float target = volume_ * mixer.gain(group_);
        float gain = freshStart_ ? target : lastGain_;
        freshStart_ = false;
        int rampLeft = gain == target ? 0 : std::min(frames, kGainRampFrames);
        const float gainStep = rampLeft > 0 ? (target - gain) / rampLeft : 0.0f;

        const Clip& clip = *clip_;
        const std::int64_t length = clip.frames();
        const double step = static_cast<double>(clip.sampleRate) * pitch_ / outputRate;
        const bool stereo = clip.channels >= 2;
        const int stride = clip.channels;
        // One loop over every storage: `at` gives interleaved sample k.
        auto run = [&](auto at) {
            int done = 0;
            while (done < frames && playing_) {
                // Output frames until this pass runs out of clip.
                const double remaining = (static_cast<double>(length) - pos_) / step;
                const int count = static_cast<int>(std::clamp<double>(
                    std::ceil(remaining), 1.0, static_cast<double>(frames - done)));
                float* o = out + 2 * done;
                if (step == 1.0) {
                    std::int64_t k = static_cast<std::int64_t>(pos_) * stride;
                    for (int j = 0; j < count; ++j, k += stride, o += 2) {
                        if (rampLeft > 0) gain = --rampLeft == 0 ? target : gain + gainStep;
                        o[0] += gain * at(k);
                        o[1] += gain * at(k + (stereo ? 1 : 0));
                    }
                    pos_ += count;
                } else {
                    // Linear interpolation between neighbouring clip frames; the last
                    // frame leans on the first when the clip loops.
                    double p = pos_;
                    for (int j = 0; j < count; ++j, p += step, o += 2) {
                        if (rampLeft > 0) gain = --rampLeft == 0 ? target : gain + gainStep;
                        const auto i0 = std::min(static_cast<std::int64_t>(p), length - 1);
                        const auto i1 = i0 + 1 < length ? i0 + 1 : (loop_ ? 0 : i0);
                        const float t = static_cast<float>(p - static_cast<double>(i0));
                        const std::int64_t a = i0 * stride, b = i1 * stride;
                        const float l = at(a) + t * (at(b) - at(a));
                        const float r = stereo ? at(a + 1) + t * (at(b + 1) - at(a + 1)) : l;
                        o[0] += gain * l;
                        o[1] += gain * r;
                    }
                    pos_ = p;
                }
                done += count;
                if (pos_ >= static_cast<double>(length)) {
                    if (loop_) {
                        pos_ -= static_cast<double>(length);
                    } else {
                        stopLocked();
                    }
                }
            }
        };
        constexpr float kFrom16 = 1.0f / 32767.0f;
        if (!clip.samples.empty()) {
            run([in = clip.samples.data()](std::int64_t k) { return in[k]; });
        } else if (!clip.pcm16.empty()) {
            run([in = clip.pcm16.data()](std::int64_t k) {
                return kFrom16 * static_cast<float>(in[k]);
            });
        } else if (clip.stream) {
            run([&](std::int64_t k) {
                return kFrom16 * static_cast<float>(streamed(*clip.stream, stride, k));
            });
        } else {
            run([](std::int64_t) { return 0.0f; });  // only timed: plays silently for its length
        }
        lastGain_ = gain;
    }

  private:
    // Interleaved sample k of a packed clip, unpacked a block at a time into
    // one of two slots (two, so reading across a block edge does not thrash).
    std::int16_t streamed(const ClipStream& stream, int stride, std::int64_t k) {
        const int per = stream.blockFrames();
        const std::int64_t block = k / stride / per;
        if (cachedFrom_ != &stream) {
            cachedFrom_ = &stream;
            cachedBlock_[0] = cachedBlock_[1] = -1;
            for (auto& slot : slots_) slot.assign(static_cast<std::size_t>(per * stride), 0);
        }
        int s = cachedBlock_[0] == block ? 0 : cachedBlock_[1] == block ? 1 : -1;
        if (s < 0) {
            s = lastSlot_ ^ 1;
            stream.readBlock(block, slots_[s].data());
            cachedBlock_[s] = block;
        }
        lastSlot_ = s;
        return slots_[s][static_cast<std::size_t>(k - block * per * stride)];
    }

    void stopLocked() {
        playing_ = false;
        waiting_ = false;
        pos_ = 0.0;
    }

    std::mutex& mutex_;
    const Clip* clip_ = nullptr;
    bool playing_ = false;
    bool waiting_ = false;  // told to play a clip whose samples have not arrived
    bool loop_ = false;
    bool freshStart_ = true;  // the first block after play() starts at full gain
    float volume_ = 1.0f;
    float pitch_ = 1.0f;     // playback rate
    float lastGain_ = 0.0f;  // gain reached at the end of the last block
    Group group_ = Group::Effects;
    double pos_ = 0.0;                        // clip frames into the current pass
    const ClipStream* cachedFrom_ = nullptr;  // whose blocks the slots hold
    std::int64_t cachedBlock_[2] = {-1, -1};
    std::vector<std::int16_t> slots_[2];
    int lastSlot_ = 0;
};

MixCore::MixCore(int outputRate) : outputRate_(outputRate > 0 ? outputRate : 48000) {}

MixCore::~MixCore() = default;

Source* MixCore::create() {
    std::lock_guard lock(mutex_);
    sources_.push_back(std::make_unique<CoreSource>(mutex_));
    return sources_.back().get();
}

void MixCore::destroy(Source* source) {
    std::lock_guard lock(mutex_);
    std::erase_if(sources_, [source](const auto& s) { return s.get() == source; });
}

void MixCore::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
    std::lock_guard lock(mutex_);
    for (auto& source : sources_) source->mixLocked(mixer_, outputRate_, out, frames);
    for (int i = 0; i < 2 * frames; ++i) out[i] = limit(out[i]);
}

void MixCore::advance(double seconds) {
    if (!(seconds > 0.0)) return;
    std::lock_guard lock(mutex_);
    for (auto& source : sources_) source->advanceLocked(seconds);
}

}  // namespace engine::sound
