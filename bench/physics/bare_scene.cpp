// The benchmark scenes straight on Box2D 2.4, the yardstick for the engine's
// layer. The only file outside the engine that touches Box2D, because
// measuring the layer's cost needs the bare library next to it.

#include <box2d/box2d.h>

#include <algorithm>
#include <vector>

#include "scene_layout.h"

namespace physics_bench {

namespace {

// Builds a road, a two-wheeled vehicle with a rider and, on request, cars and coins, all in the
// constructor, so that step() only has to advance the world. For the vehicle, bodies and fixtures
// come before the joints, because the spring constants are worked out from body masses. The
// helpers at the end of the class fill in the Box2D definitions, and makeBareScene hands the
// result out as a Scene. Sizes, densities and frequencies have to match EngineScene, or the two
// timings stop being comparable.
class BareScene : public Scene {
  public:
    explicit BareScene(bool traffic) : world_(b2Vec2(0, -9.81f)) {
        // Right to left: Box2D chains are solid on the right of travel.
        std::vector<b2Vec2> road;
        for (int i = kRoadSegments; i >= 0; --i) {
            float x = kRoadStart + i * kSegment;
            road.push_back({x, roadHeight(x)});
        }
        b2BodyDef gd;
        b2Body* ground = world_.CreateBody(&gd);
        b2ChainShape chain;
        // The ghost points continue each end edge in a straight line: road[0] is at x = 980 and
        // road[1] at 979.5, so prev lands at 980.5, and next at -20.5.
        b2Vec2 prev = road[0] + (road[0] - road[1]);
        b2Vec2 next = road.back() + (road.back() - road[road.size() - 2]);
        chain.CreateChain(road.data(), static_cast<int32>(road.size()), prev, next);
        fixture(ground, chain, 0, 0.9f, false);

        const float y0 = roadHeight(0);
        chassis_ = dynamicBody({0, y0 + 0.8f});
        fixture(chassis_, box(0.7f, 0.1f, {0, 0}), 20, 0.4f, false);
        fixture(chassis_, box(0.8f, 0.5f, {0, 0.3f}), 0, 0.4f, true);
        auto wheel = [&](float dx) {
            b2Body* b = dynamicBody({dx, y0 + kWheelRadius});
            b2CircleShape c;
            c.m_radius = kWheelRadius;
            fixture(b, c, 1, 0.9f, false);
            return b;
        };
        b2Body* rear = wheel(-0.6f);
        b2Body* front = wheel(0.6f);
        auto axle = [&](b2Body* w, float hz, bool motor) {
            b2WheelJointDef jd;
            jd.Initialize(chassis_, w, w->GetPosition(), b2Vec2(0, 1));
            // Turns hertz and damping ratio into spring constants through the two masses, so both
            // bodies need their fixtures by now. Chassis 5.6 kg and wheel 0.28 kg give a reduced
            // mass of 0.27 kg, and 6.46 Hz then about 443 N/m.
            b2LinearStiffness(jd.stiffness, jd.damping, hz, 0.7f, chassis_, w);
            jd.enableMotor = motor;
            jd.motorSpeed = kMotorDeg * b2_pi / 180;
            jd.maxMotorTorque = motor ? kMotorTorque : 0;
            world_.CreateJoint(&jd);
        };
        axle(rear, 6.46f, true);
        axle(front, 3.28f, false);
        b2Body* rider = dynamicBody({0, y0 + 1.5f});
        fixture(rider, box(0.15f, 0.5f, {0, 0}), 5, 0.4f, false);
        fixture(rider, box(0.2f, 0.2f, {0, 0.6f}), 0, 0.4f, true);
        b2WeldJointDef weld;
        weld.Initialize(chassis_, rider, {0, y0 + 1.0f});
        world_.CreateJoint(&weld);
        b2DistanceJointDef spring;
        spring.Initialize(chassis_, rider, {0.5f, y0 + 0.9f}, {0, y0 + 1.9f});
        // Initialize sets both limits to the rest length, about 1.12 m, which would make the joint
        // a rigid rod; widening them lets the spring work.
        spring.minLength = 0;
        spring.maxLength = 1e4f;
        b2LinearStiffness(spring.stiffness, spring.damping, 3, 0.5f, chassis_, rider);
        world_.CreateJoint(&spring);
        if (!traffic) return;
        for (int i = 0; i < kCars; ++i) {
            float x = 15 + i * 12.0f;
            b2Body* car = dynamicBody({x, roadHeight(x) + 1.0f});
            fixture(car, box(2, 0.75f, {0, 0}), 50, 0.8f, false);
        }
        for (int i = 0; i < kCoins; ++i) {
            float x = 4 + i * 2.0f;
            b2BodyDef cd;
            cd.position = {x, roadHeight(x) + 0.8f};
            b2CircleShape c;
            c.m_radius = 0.3f;
            fixture(world_.CreateBody(&cd), c, 1, 0.4f, true);
        }
    }

    // Three solver sub-steps, as the engine's world takes per step.
    void step() override {
        // A force applied before the call lasts through all three sub-steps and is cleared once at
        // the end; automatic clearing would drop it after the first.
        world_.SetAutoClearForces(false);
        for (int i = 0; i < 3; ++i) world_.Step(kDt / 3, 8, 3);
        world_.ClearForces();
    }
    float chassisX() const override { return chassis_->GetPosition().x; }

  private:
    b2Body* dynamicBody(b2Vec2 at) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position = at;
        bd.angularDamping = 0.05f;
        return world_.CreateBody(&bd);
    }
    // SetAsBox takes half extents, so hx and hy are half of what EngineScene passes to addBox.
    static b2PolygonShape box(float hx, float hy, b2Vec2 centre) {
        b2PolygonShape s;
        s.SetAsBox(hx, hy, centre, 0);
        return s;
    }
    static void fixture(b2Body* b, const b2Shape& s, float density, float friction, bool sensor) {
        b2FixtureDef fd;
        fd.shape = &s;
        fd.density = density;
        fd.friction = friction;
        fd.isSensor = sensor;
        // Box2D clones the shape here, so callers may pass temporaries.
        b->CreateFixture(&fd);
    }

    b2World world_;
    b2Body* chassis_;
};

}  // namespace

std::unique_ptr<Scene> makeBareScene(bool traffic) {
    return std::make_unique<BareScene>(traffic);
}

}  // namespace physics_bench
