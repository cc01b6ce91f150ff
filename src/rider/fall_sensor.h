#pragma once
// The rider on the scooter. Touching the ground with the body is a fall: the
// rider comes loose, the scooter loses its drive, and the race controller
// slows the game and offers a continue.

#include "engine/core/component.h"

namespace engine {
class FixedJoint;
class GameObject;
class SpringJoint;
class TypeRegistry;
class WheelJoint;
}  // namespace engine

class FallSensor : public engine::Component {
  public:
    engine::GameObject* raceObject = nullptr;   // the race controller's object (scene)
    engine::FixedJoint* waistJoint = nullptr;   // waist fixed to the scooter (scene)
    engine::SpringJoint* torsoJoint = nullptr;  // torso held by a spring (scene)
    engine::WheelJoint* rearWheel = nullptr;    // the scooter's driven wheel (scene)
    engine::WheelJoint* frontWheel = nullptr;   // the scooter's front wheel (scene)

    void onTriggerEnter(engine::Collider& other) override;
    // The rider comes off: also when the scooter itself ends up where no ride goes on.
    void fall();
};

void registerFallSensorType(engine::TypeRegistry& types);
