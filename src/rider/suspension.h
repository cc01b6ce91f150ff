#pragma once
// The scooter's suspension as it works: the front fork's slider rides up and
// down its stanchion with the front wheel, and the rear shock's spring
// squeezes and stretches between the body and the rear hub. Drawing only:
// the wheels' joints are the physics' alone.

#include "engine/core/drawables.h"

namespace engine {
class GameObject;
class TypeRegistry;
}  // namespace engine

class Suspension : public engine::Drawable {
  public:
    // Where the parts meet the body, metres in the scooter's frame (the
    // stanchion is drawn with the body, down to the hub at rest).
    static constexpr engine::Vec2 kForkTop{0.45f, 0.97f};
    static constexpr engine::Vec2 kForkFoot{0.58f, -0.12f};  // the front hub at rest
    static constexpr engine::Vec2 kShockTop{-0.28f, 0.04f};  // under the rear cowl
    static constexpr float kSlider = 0.24f;     // metres of the fork's slider up from the hub
    static constexpr int kCoils = 6;            // turns of the rear spring
    static constexpr float kCoilWidth = 0.05f;  // metres across the spring

    void start() override;
    void draw(engine::DrawContext& ctx) override;

  private:
    engine::GameObject* front_ = nullptr;  // the wheels' objects
    engine::GameObject* rear_ = nullptr;
};

void registerSuspensionType(engine::TypeRegistry& types);
