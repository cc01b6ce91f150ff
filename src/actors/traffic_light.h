#pragma once
// A traffic light on a fixed 10-second cycle: green 5 s, yellow 1 s, red 4 s.
// It shows the matching lamp and tells the traffic cars it is red through its
// object's tag: "red light" while red, "Untagged" otherwise.

#include "engine/core/component.h"

namespace engine {
class GameObject;
class TypeRegistry;
}  // namespace engine

class TrafficLight : public engine::Component {
  public:
    engine::GameObject* redLamp = nullptr;     // red lamp (scene)
    engine::GameObject* yellowLamp = nullptr;  // yellow lamp (scene)
    engine::GameObject* greenLamp = nullptr;   // green lamp (scene)
    float timer = 0;                           // seconds into the cycle

    static constexpr float kYellowAt = 5, kRedAt = 6, kCycle = 10;  // seconds

    void start() override;
    void update() override;

  private:
    void show(const char* tag, engine::GameObject* lit);
};

void registerTrafficLightType(engine::TypeRegistry& types);
