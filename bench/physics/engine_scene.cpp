// The benchmark scenes through the engine's physics layer.

#include <vector>

#include "engine/physics/world.h"
#include "scene_layout.h"

namespace physics_bench {

namespace {

using engine::Vec2;
using namespace engine::physics;

// Sets up the same road, vehicle, rider, cars and coins as BareScene, but through engine::physics
// calls. The constructor does all the building; step() then advances the world and collects its
// trigger events, and chassisX() reads the body pointer kept from construction. A change to a
// size, density, position or joint value here needs its counterpart in BareScene, since the
// benchmark compares the step times of the two.
class EngineScene : public Scene {
  public:
    explicit EngineScene(bool traffic) {
        std::vector<Vec2> road;
        // Runs left to right, 2001 points from x = -20 to 980, the reverse of the order BareScene
        // feeds to Box2D.
        for (int i = 0; i <= kRoadSegments; ++i) {
            float x = kRoadStart + i * kSegment;
            road.push_back({x, roadHeight(x)});
        }
        Body* ground = world_.createBody({.type = BodyType::Static});
        ground->addChain(road, {.friction = 0.9f});

        const float y0 = roadHeight(0);
        chassis_ = world_.createBody({.position = {0, y0 + 0.8f}});
        // addBox takes full width and height: 1.4 by 0.2 here equals the half extents 0.7 and 0.1
        // in BareScene.
        chassis_->addBox({1.4f, 0.2f}, {}, 0, {.density = 20});
        chassis_->addBox({1.6f, 1.0f}, {0, 0.3f}, 0, {.density = 0, .isTrigger = true});
        auto wheel = [&](float dx) {
            Body* b = world_.createBody({.position = {dx, y0 + kWheelRadius}});
            // The material goes in by pointer, so it is a member that outlasts this constructor,
            // not a local.
            b->addCircle(kWheelRadius, {}, {.material = &tyre_});
            return b;
        };
        Body* rear = wheel(-0.6f);
        Body* front = wheel(0.6f);
        world_.createWheelJoint({.chassis = chassis_,
                                 .wheel = rear,
                                 .anchor = rear->position(),
                                 .dampingRatio = 0.7f,
                                 .frequencyHz = 6.46f,
                                 .motorOn = true,
                                 .motorSpeedDeg = kMotorDeg,
                                 .maxMotorTorque = kMotorTorque});
        world_.createWheelJoint({.chassis = chassis_,
                                 .wheel = front,
                                 .anchor = front->position(),
                                 .dampingRatio = 0.7f,
                                 .frequencyHz = 3.28f});
        Body* rider = world_.createBody({.position = {0, y0 + 1.5f}});
        rider->addBox({0.3f, 1.0f}, {}, 0, {.density = 5});
        rider->addBox({0.4f, 0.4f}, {0, 0.6f}, 0, {.density = 0, .isTrigger = true});
        // The anchor is a world point at the rider's lower edge: centre at y0 + 1.5, less half the
        // box height of 1.0.
        world_.createFixedJoint({.a = chassis_, .b = rider, .anchor = {0, y0 + 1.0f}});
        world_.createSpringJoint({.a = chassis_,
                                  .b = rider,
                                  .anchorA = {0.5f, y0 + 0.9f},
                                  .anchorB = {0, y0 + 1.9f},
                                  .frequencyHz = 3,
                                  .dampingRatio = 0.5f});
        if (!traffic) return;
        for (int i = 0; i < kCars; ++i) {
            // Cars stand at x = 15, 27 and so on up to 243. Their centre is 1.0 above the road and
            // their half height 0.75, which leaves a gap of 0.25 under the middle at the start.
            float x = 15 + i * 12.0f;
            Body* car = world_.createBody({.position = {x, roadHeight(x) + 1.0f}});
            car->addBox({4, 1.5f}, {}, 0, {.density = 50, .friction = 0.8f});
        }
        for (int i = 0; i < kCoins; ++i) {
            float x = 4 + i * 2.0f;
            Body* coin = world_.createBody(
                {.type = BodyType::Static, .position = {x, roadHeight(x) + 0.8f}});
            coin->addCircle(0.3f, {}, {.isTrigger = true});
        }
    }

    void step() override {
        world_.step(kDt);
        // Part of the timed step. The vector is a member so that its storage can carry over from
        // step to step.
        world_.takeTriggerEvents(events_);
    }
    float chassisX() const override { return chassis_->position().x; }

  private:
    World world_;
    Material tyre_{0.9f};
    Body* chassis_;
    std::vector<TriggerEvent> events_;
};

}  // namespace

std::unique_ptr<Scene> makeEngineScene(bool traffic) {
    return std::make_unique<EngineScene>(traffic);
}

}  // namespace physics_bench
