#pragma once
// What the ride throws up, drawn only: dust or gravel from the rear wheel
// under power, spray on wet and snowy levels, a puff on a hard landing,
// sparks and debris on a fall, speed lines near top speed, and a small shake
// of the camera on hard landings and falls (settings.json's "cameraShake"
// turns it off). Its random numbers are the particle pool's own.

#include "engine/core/component.h"
#include "engine/math.h"

namespace engine {
class Body;
class Particles;
class TypeRegistry;
}  // namespace engine
class FollowCamera;
class Scooter;

class RideEffects : public engine::Component {
  public:
    static constexpr float kHardLanding =
        3.5f;                                  // m/s of fall from which a landing puffs and shakes
    static constexpr float kAirborne = 0.25f;  // seconds off the road before it counts as a landing
    static constexpr float kSpeedLines = 17;   // m/s from which speed lines show

    void start() override;
    void update() override;

    engine::Particles* particles() const { return specks_; }

  private:
    Scooter* scooter_ = nullptr;
    engine::Body* chassis_ = nullptr;
    engine::Body* rear_ = nullptr;
    engine::Body* front_ = nullptr;
    engine::Particles* specks_ = nullptr;
    FollowCamera* camera_ = nullptr;
    engine::Color dust_{0.6f, 0.5f, 0.4f, 0.6f};  // the level's earth, lighter
    engine::Color spray_{1, 1, 1, 0};             // alpha 0: a dry level
    float airborne_ = 0, fallSpeed_ = 0;
    bool wasDown_ = false;
};

void registerRideEffectsType(engine::TypeRegistry& types);
