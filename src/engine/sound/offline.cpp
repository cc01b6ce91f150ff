// The offline backend: the device's mix, pulled into buffers by tests and tools.

#include "engine/sound/mix_core.h"

namespace engine::sound {

namespace {

class OfflineMix final : public OfflineSoundSystem {
  public:
    explicit OfflineMix(int sampleRate) : core_(sampleRate) {}

    Source* createSource() override { return core_.create(); }
    void destroySource(Source* source) override { core_.destroy(source); }
    Mixer& mixer() override { return core_.mixer(); }
    void exclusive(const std::function<void()>& fn) override { core_.exclusive(fn); }
    // Time here is the rendered output, not the frame clock.
    void update(double) override {}

    std::vector<float> render(int frames) override {
        std::vector<float> out(2 * static_cast<std::size_t>(frames > 0 ? frames : 0));
        core_.mix(out.data(), frames);
        return out;
    }
    int sampleRate() const override { return core_.outputRate(); }

  private:
    MixCore core_;
};

}  // namespace

std::unique_ptr<OfflineSoundSystem> makeOfflineSoundSystem(int sampleRate) {
    return std::make_unique<OfflineMix>(sampleRate);
}

}  // namespace engine::sound
