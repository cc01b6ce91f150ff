#pragma once
// The mixing core shared by every backend: it owns the sources and the mixer,
// renders them into stereo buffers (offline and device backends) or advances
// them in time without samples (silent backend). One lock guards the sources,
// so the device's audio callback and the frame thread can both use it.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/sound/sound.h"

namespace engine::sound {

class MixCore {
  public:
    // outputRate: frames per second of the buffers mix() fills.
    explicit MixCore(int outputRate);
    ~MixCore();
    MixCore(const MixCore&) = delete;
    MixCore& operator=(const MixCore&) = delete;

    // A new stopped source with no clip; owned by the core.
    Source* create();
    // Frees a source made by create(); others (and null) are ignored.
    void destroy(Source* source);
    // The group gains every source goes through.
    Mixer& mixer() { return mixer_; }

    // Overwrites `out` (frames * 2 interleaved floats) with the next block of
    // the mix, and moves every playing source on. Peaks above 0.8 are bent
    // smoothly so the output stays inside (-1, 1).
    void mix(float* out, int frames);
    // Moves every playing source on by `seconds` without producing samples.
    void advance(double seconds);

    // Runs fn under the sources' lock (nothing is mixed meanwhile).
    void exclusive(const std::function<void()>& fn) {
        std::lock_guard lock(mutex_);
        fn();
    }
    // Frames per second of the mixed output.
    int outputRate() const { return outputRate_; }
    // Sets it (once the device says what it plays at); ignored unless above 0.
    void setOutputRate(int rate) {
        std::lock_guard lock(mutex_);
        if (rate > 0) outputRate_ = rate;
    }

  private:
    class CoreSource;

    int outputRate_;
    std::mutex mutex_;
    Mixer mixer_;
    std::vector<std::unique_ptr<CoreSource>> sources_;
};

}  // namespace engine::sound
