// The player's backend: an SDL audio device whose callback pulls the same mix
// the offline backend renders, so what tests hear is what the player hears.

#include <SDL.h>

#include <string>

#include "engine/sound/mix_core.h"

namespace engine::sound {

namespace {

class DeviceSoundSystem final : public SoundSystem {
  public:
    DeviceSoundSystem(const DeviceSettings& settings, LogSink log)
        : settings_(settings),
          log_(std::move(log)),
          core_(std::make_unique<MixCore>(settings.sampleRate > 0 ? settings.sampleRate : 48000)) {}

    ~DeviceSoundSystem() override {
        // Closing waits for a running callback, so the core outlives every use.
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Opens the device; false (and error() says why) when there is none.
    bool open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error_ = SDL_GetError();
            return false;
        }
        audioInit_ = true;
        SDL_AudioSpec want{};
        want.freq = settings_.sampleRate > 0 ? settings_.sampleRate : 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples =
            static_cast<Uint16>(settings_.bufferFrames > 0 ? settings_.bufferFrames : 1024);
        want.callback = &DeviceSoundSystem::fill;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            error_ = SDL_GetError();
            return false;
        }
        // The callback only runs once unpaused, so the core is at the device's rate first.
        core_->setOutputRate(have.freq);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    // Why the device could not be opened; empty when it plays (or is yet to open).
    const std::string& error() const { return error_; }

    Source* createSource() override { return core_->create(); }
    void destroySource(Source* source) override { core_->destroy(source); }
    Mixer& mixer() override { return core_->mixer(); }
    void exclusive(const std::function<void()>& fn) override { core_->exclusive(fn); }
    // The device's callback sets the pace; until it plays (or when it could
    // not be opened), sources move on with the frame clock as in the silent backend.
    void update(double realSeconds) override {
        if (device_ == 0) core_->advance(realSeconds);
    }
    bool audible() const override { return error_.empty(); }
    void startOutput() override {
        if (device_ != 0 || !error_.empty()) return;
        if (!open() && log_) log_("sound: no audio device (" + error_ + "), playing silently");
    }

  private:
    // Runs on SDL's audio thread.
    static void fill(void* self, Uint8* stream, int bytes) {
        auto* system = static_cast<DeviceSoundSystem*>(self);
        const int frames = bytes / static_cast<int>(2 * sizeof(float));
        system->core_->mix(reinterpret_cast<float*>(stream), frames);
    }

    DeviceSettings settings_;
    LogSink log_;
    bool audioInit_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<MixCore> core_;
    std::string error_;
};

}  // namespace

std::unique_ptr<SoundSystem> makeDeviceSoundSystem(const LogSink& log,
                                                   const DeviceSettings& settings) {
    auto device = std::make_unique<DeviceSoundSystem>(settings, log);
    if (settings.openLater || device->open()) return device;
    if (log) log("sound: no audio device (" + device->error() + "), playing silently");
    return makeSilentSoundSystem();
}

}  // namespace engine::sound
