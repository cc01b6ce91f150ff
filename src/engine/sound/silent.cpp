// The headless backend: sources keep their state and move on in time with the
// frame clock, but no samples are made.

#include "engine/sound/mix_core.h"

namespace engine::sound {

namespace {

class SilentSoundSystem final : public SoundSystem {
  public:
    Source* createSource() override { return core_.create(); }
    void destroySource(Source* source) override { core_.destroy(source); }
    Mixer& mixer() override { return core_.mixer(); }
    void update(double realSeconds) override { core_.advance(realSeconds); }

  private:
    MixCore core_{48000};
};

}  // namespace

std::unique_ptr<SoundSystem> makeSilentSoundSystem() {
    return std::make_unique<SilentSoundSystem>();
}

}  // namespace engine::sound
