#pragma once
// The police car's look: its light bar flashes red and blue while the siren
// plays, and its wheel objects roll with the distance it travels. Drawing
// only; the pursuer's rules do not depend on it.

#include "engine/core/component.h"

class AudioManager;

namespace engine {
class GameObject;
class TypeRegistry;
}  // namespace engine

class PoliceLights : public engine::Component {
  public:
    engine::GameObject* redLamp = nullptr;     // red lamp, lit in the first half of each flash
    engine::GameObject* blueLamp = nullptr;    // blue lamp, lit in the second half
    engine::GameObject* frontWheel = nullptr;  // wheel objects, turned as they would roll
    engine::GameObject* rearWheel = nullptr;
    float wheelRadius = 0.32f;  // metres

    static constexpr int kFlashFrames =
        8;  // rendered frames per lamp (a 7.5 Hz alternation at 60 Hz)

    void start() override;
    void update() override;

  private:
    AudioManager* audio_ = nullptr;
    float lastX_ = 0;  // the object's x at the previous frame, metres
};

void registerPoliceLightsType(engine::TypeRegistry& types);
