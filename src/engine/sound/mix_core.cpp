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
        stopLocked();
    }
    const Clip* clip() const override {
        std::lock_guard lock(mutex_);
        return clip_;
    }
    void play() override {
        std::lock_guard lock(mutex_);
        pos_ = 0.0;
        playing_ = clip_ && clip_->frames() > 0 && clip_->sampleRate > 0;
        freshStart_ = true;
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        stopLocked();
    }
    bool isPlaying() const override {
        std::lock_guard lock(mutex_);
        return playing_;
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

    void advanceLocked(double seconds) {
        if (!playing_) return;
        pos_ += seconds * clip_->sampleRate;
        const double length = static_cast<double>(clip_->frames());
        if (pos_ < length) return;
        if (loop_) {
            pos_ = std::fmod(pos_, length);
        } else {
            stopLocked();
        }
    }

    void mixLocked(const Mixer& mixer, int outputRate, float* out, int frames) {
        if (!playing_) return;
        const float target = volume_ * mixer.gain(group_);
        float gain = freshStart_ ? target : lastGain_;
        freshStart_ = false;
        int rampLeft = gain == target ? 0 : std::min(frames, kGainRampFrames);
        const float gainStep = rampLeft > 0 ? (target - gain) / rampLeft : 0.0f;

        const Clip& clip = *clip_;
        const std::int64_t length = clip.frames();
        const double step = static_cast<double>(clip.sampleRate) / outputRate;
        const bool stereo = clip.channels >= 2;
        const int stride = clip.channels;
        // One loop over either storage: floats, or 16-bit values scaled back.
        auto run = [&](const auto* in, float scale) {
            auto at = [&](std::int64_t k) { return scale * static_cast<float>(in[k]); };
            int done = 0;
            while (done < frames && playing_) {
                // Output frames until this pass runs out of clip.
                const double remaining = (static_cast<double>(length) - pos_) / step;
                const int count = static_cast<int>(
                    std::clamp<double>(std::ceil(remaining), 1.0, static_cast<double>(frames - done)));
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
        if (clip.samples.empty()) run(clip.pcm16.data(), 1.0f / 32767.0f);
        else run(clip.samples.data(), 1.0f);
        lastGain_ = gain;
    }

  private:
    void stopLocked() {
        playing_ = false;
        pos_ = 0.0;
    }

    std::mutex& mutex_;
    const Clip* clip_ = nullptr;
    bool playing_ = false;
    bool loop_ = false;
    bool freshStart_ = true;  // the first block after play() starts at full gain
    float volume_ = 1.0f;
    float lastGain_ = 0.0f;  // gain reached at the end of the last block
    Group group_ = Group::Effects;
    double pos_ = 0.0;  // clip frames into the current pass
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
