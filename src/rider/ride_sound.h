#pragma once
// What the ride sounds like: the engine's note follows the rear wheel (its
// pitch and level), idles at rest and cuts with the motor; a landing thuds as
// hard as it hits, the chassis scrapes while it drags on the road and a fall
// crashes. It only listens to the ride: nothing it does changes one.

#include "engine/core/component.h"

namespace engine {
class AudioSource;
class Body;
class TypeRegistry;
namespace sound {
struct Clip;
}
}  // namespace engine
class Scooter;

class RideSound : public engine::Component {
  public:
    using Clip = const engine::sound::Clip*;
    engine::AudioSource* impact = nullptr;  // thuds and the crash (effects group)
    engine::AudioSource* drag = nullptr;    // the scrape's loop (effects group)
    Clip thud = nullptr, scrape = nullptr, crash = nullptr;

    // The engine's note: playback rate at rest and at kTopSpeed, level at rest,
    // at top speed and the share the open throttle adds.
    static constexpr float kIdlePitch = 0.75f, kTopPitch = 1.7f;
    static constexpr float kIdleLevel = 0.35f, kTopLevel = 0.85f, kThrottleLevel = 0.15f;
    static constexpr float kTopSpeed = 20;       // m/s of the rear wheel's rim
    static constexpr float kAirborne = 0.25f;    // seconds off the road before a landing thuds
    static constexpr float kHardLanding = 1.5f;  // m/s of fall below which a landing is silent
    static constexpr float kFullThud = 7;        // m/s of fall that thuds at full level
    static constexpr float kScrapeSpeed = 1;     // m/s the chassis must drag at to scrape

    void start() override;
    void update() override;

    // What the engine's note is set to on the last frame (for tests and tools).
    float pitch() const { return pitch_; }
    float level() const { return level_; }
    bool engineOn() const { return engineOn_; }

  private:
    Scooter* scooter_ = nullptr;
    engine::Body* rear_ = nullptr;
    engine::Body* front_ = nullptr;
    float pitch_ = 1, level_ = 0;
    bool engineOn_ = false;
    float airborne_ = 0;    // seconds with neither wheel on anything
    float fallSpeed_ = 0;   // the chassis's speed downwards on the last airborne frame, m/s
    bool wasDown_ = false;  // the rider was down on the last frame
    bool scraping_ = false;
};

void registerRideSoundType(engine::TypeRegistry& types);
