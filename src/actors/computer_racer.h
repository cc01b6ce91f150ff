#pragma once
// What the two computer racers share. A computer racer drives an online
// race's place that no player holds: from 4 seconds after the start gate
// opens it rides along the road towards the finish, at a speed drawn anew
// every frame, wheels on the road and tilted with it (over a gap it holds its
// height, as a jump, until the road comes back under it), and stops under the
// finish; it reports no finish. Its two wheels turn all the while. It moves
// only while the online play component says its place is empty; otherwise
// the race relay places its scooter.

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {
class GameObject;
}
class OnlineRace;

class ComputerRacer : public engine::Component {
  public:
    engine::GameObject* frontWheel = nullptr;  // wheel objects (scene)
    engine::GameObject* rearWheel = nullptr;
    engine::GameObject* finish = nullptr;        // the object tagged "finish"
    engine::GameObject* audioObject = nullptr;   // the object named "audioman"
    bool go = false;                             // scene data; not read
    engine::GameObject* onlineObject = nullptr;  // the object tagged "ps"
    float timer = 0;                             // seconds the race has run, as this racer sees it

    static constexpr float kStartAfter = 4.0f;             // seconds after the gate opens
    static constexpr float kMinSpeed = 5, kMaxSpeed = 10;  // metres per second, both possible
    static constexpr float kBelowFinish = 2;               // metres under the finish object
    // From the racer's origin down to the bottom of its wheels (metres): the road is this far
    // below it.
    static constexpr float kClearance = 0.30f;
    // A road found further below than this (metres) is the floor of a gap, not the road.
    static constexpr float kLongestDrop = 3;
    // Steeper road than this (the height of its normal, 0.5: 60 degrees) is a wall.
    static constexpr float kSteepest = 0.5f;
    // Metres it may move forward at the start to stand on the road.
    static constexpr float kLongestShift = 6;

    void start() override;
    void update() override;

  protected:
    // True while no player holds this racer's place.
    virtual bool placeEmpty(const OnlineRace& online) const = 0;
    // Wheel turn per frame, degrees clockwise.
    virtual float spin() const = 0;

  private:
    // Puts the racer on the road under x (from its height y), tilted with it; false over a gap.
    bool toRoad(float x, float y);
    bool placed_ = false;  // stood on the road once
    float slopeCos_ = 1;   // the horizontal share of a step along the road last met
};

// The fields a scene may set on either racer.
template <class R>
engine::TypeBuilder<R> racerFields(engine::TypeBuilder<R> b) {
    b.template field<engine::GameObject*>("fronttire", &R::frontWheel)
        .template field<engine::GameObject*>("reartire", &R::rearWheel)
        .template field<bool>("go", &R::go);
    return b;
}
