#pragma once
// The benchmark scenes, described once and built twice: through the engine's
// physics layer and straight on Box2D, so the two timings compare like with like.

#include <cmath>
#include <memory>

namespace physics_bench {

constexpr float kDt = 0.02f;          // s, the game's fixed step
constexpr int kRoadSegments = 2000;   // edges of the terrain chain
constexpr float kSegment = 0.5f;      // m, horizontal length of one edge
constexpr float kRoadStart = -20;     // m, x of the first road point
constexpr int kCars = 20;             // dynamic traffic boxes
constexpr int kCoins = 200;           // static coin triggers
constexpr float kMotorDeg = -720;     // deg/s on the rear wheel: drives towards +x
constexpr float kMotorTorque = 12;    // N m
constexpr float kWheelRadius = 0.3f;  // m

// Rolling hills, metres.
inline float roadHeight(float x) {
    return 1.5f * std::sin(x * 0.05f) + 0.4f * std::sin(x * 0.31f);
}

// One scene being stepped.
class Scene {
  public:
    virtual ~Scene() = default;
    virtual void step() = 0;             // one fixed step, plus the trigger bookkeeping a game does
    virtual float chassisX() const = 0;  // m, to check both scenes really drive
};

std::unique_ptr<Scene> makeEngineScene(bool traffic);
std::unique_ptr<Scene> makeBareScene(bool traffic);

}  // namespace physics_bench
