#pragma once
// A traffic car: a simulated body that pushes itself forward while slow and
// turns its wheel objects with its speed. Its trigger is its sensor: through
// the tag of what it overlaps it keeps its distance to the car ahead, stops
// before a red light and is lifted up ramp zones. It brakes only through its
// body's linear drag: 0 runs free, 1 slows, 1000 stops.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math.h"

namespace engine {
class Body;
class Collider;
class GameObject;
class TypeRegistry;
}  // namespace engine

class TrafficCar : public engine::Component {
  public:
    engine::GameObject* frontWheel = nullptr;  // front wheel object (scene)
    engine::GameObject* rearWheel = nullptr;   // rear wheel object (scene)
    engine::Body* ownBody = nullptr;           // its own body
    std::vector<engine::GameObject*> cars;     // assigned in the scene; not read
    engine::Collider* ownCollider = nullptr;   // assigned in the scene; not read

    static constexpr float kPushBelow = 5.0f;    // m/s: the forward force acts at vx up to this
    static constexpr engine::Vec2 kPush{10, 0};  // N, added once per rendered frame
    static constexpr float kDragFree = 0, kDragSlow = 1, kDragStop = 1000;  // 1/s
    static constexpr float kStopBehindOnContact =
        1.0f;  // m/s: car ahead at or below this stops us at once
    static constexpr float kStopBehindInContact = 1.5f;  // m/s: ...while the contact lasts
    static constexpr float kLiftStraight =
        0.002f;                                  // units per physics step, "uplongst" / "upshortst"
    static constexpr float kLiftCurve = 0.003f;  // units per physics step, "upcurvest"

    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

  private:
    // Whether this car's x is strictly less than the other object's.
    bool ahead(const engine::GameObject& other) const;
    // The rules for a car or a red light met; false for any other tag. A car
    // ahead at or below stopAtOrBelow (m/s) stops this one.
    bool keepDistance(const engine::GameObject& other, const std::string& tag, float stopAtOrBelow);
    void lift(float dy);
};

void registerTrafficCarType(engine::TypeRegistry& types);
