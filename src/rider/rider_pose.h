#pragma once
// The rider's drawn pose: the body and arms lean with the pedals (back as
// the gas lifts the nose, forward over the bars as the brake lowers it),
// hands on the bars, and the head keeps looking ahead as the scooter pitches.
// Drawing only: the rider's body and its joints are the physics' alone.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/drawables.h"

namespace engine {
class TypeRegistry;
}
class Scooter;

class RiderPose : public engine::Component {
  public:
    static constexpr float kLeanDegrees = 14;     // the torso's lean at a held pedal
    static constexpr float kLeanSeconds = 0.15f;  // how fast the lean follows the pedals
    static constexpr float kHeadShare = 0.6f;  // share of the scooter's pitch the head takes back

    void start() override;
    void update() override;
    float lean() const { return lean_; }  // degrees, positive back

  private:
    engine::Shape* shape_ = nullptr;
    Scooter* scooter_ = nullptr;
    std::vector<engine::ShapePart> rest_;  // the parts as drawn upright
    float lean_ = 0;
};

void registerRiderPoseType(engine::TypeRegistry& types);
