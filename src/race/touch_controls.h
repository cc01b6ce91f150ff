#pragma once
// The on-screen pedals and pause button make way while the player rides with the keyboard
// or a gamepad: they fade out, and come back at the first touch or mouse move. Faded, they
// still answer a finger.

#include "engine/core/component.h"

namespace engine {
class Button;
class TypeRegistry;
}  // namespace engine

class TouchControls : public engine::Component {
  public:
    engine::Button* brake = nullptr;  // the BRAKE pedal (scene)
    engine::Button* gas = nullptr;    // the GAS pedal (scene)
    engine::Button* pause = nullptr;  // the pause button (scene)

    void update() override;

    static constexpr float kFadeOutSeconds = 0.4f;  // real time from shown to gone
    static constexpr float kFadeInSeconds = 0.15f;  // real time from gone to shown
};

void registerTouchControlsType(engine::TypeRegistry& types);
