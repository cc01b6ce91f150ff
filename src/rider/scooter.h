#pragma once
// The player's scooter: applies the stored upgrades to its physics, turns the
// pedals into rear-motor commands and a tilting torque, runs the countdown and
// the race clock, counts coins and reports the finish.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/physics_components.h"
#include "race/continue_target.h"
#include "save/save_record.h"

namespace engine {
class GameObject;
class Text;
class TypeRegistry;
}  // namespace engine

class RaceController;

class Scooter : public engine::Component, public race::ContinueTarget {
  public:
    engine::GameObject* rearTyre =
        nullptr;                      // rear wheel; its collider's material takes the tyre friction
    engine::Body* chassis = nullptr;  // the chassis body
    engine::GameObject* raceObject = nullptr;  // object tagged "maestro"
    float raceClock = 0;                       // race clock, seconds
    float motorTorque = 0;                     // rear motor maximum torque, N m
    float motorSpeed = 0;                      // rear motor speed magnitude, degrees per second
    int coinsCollected = 0;                    // coins picked up in this run
    float finishTime = 0;                      // race time at the finish, seconds
    engine::Text* speedText = nullptr;         // speed display
    engine::Text* coinsText = nullptr;         // coin display
    std::optional<save::SaveRecord> record;    // the save record read at creation
    engine::Text* clockText = nullptr;         // clock display
    std::string savePath;                      // save file path
    engine::WheelJoint* rearWheel = nullptr;   // driven wheel
    engine::WheelJoint* frontWheel = nullptr;
    engine::JointMotor motor;                 // working copy of the rear motor settings
    bool leaningForward = false;              // accelerator held
    bool leaningBack = false;                 // brake held
    float countdown = 3.4f;                   // countdown, seconds
    engine::Text* countdownText = nullptr;    // countdown display
    bool racing = false;                      // "GO" reached: the pedals may drive
    engine::JointSuspension rearSuspension;   // rear suspension settings
    engine::JointSuspension frontSuspension;  // front suspension settings
    float leanTorque = 0;  // tilting torque, N m: lean level + 5 from creation on

    // The springs' natural frequencies belong to the scooter's handling, the
    // same on every level and at every upgrade (the suspension upgrade changes
    // only the damping); they are set here so that no scene can ride other
    // springs. The level tools' scooter prefab (tools/levels/prefabs.py)
    // carries the same values, and every reference ride was recorded with
    // them: a change re-tunes the game. Hz.
    static constexpr float kRearSpringHz = 6.46f;
    static constexpr float kFrontSpringHz = 3.28f;
    static constexpr float kSuspensionAngle =
        90;  // degrees: the wheels travel straight up and down

    void awake() override;
    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void accelerate();
    void releaseAccelerator();
    void brake();
    void releaseBrake();

    // A continue: the scooter and its rider upright and at rest on the road where both
    // wheels last touched it, at least kContinueBack before the place the fall began.
    void continueRide() override;
    int coinsThisRide() const override { return coinsCollected; }
    // True from a fall until a continue seats the rider again.
    bool riderIsDown() const { return riderDown(); }
    // Seconds the scooter has lain at rest on its side or upside down.
    float restingOverturned() const { return overturned_; }

    static constexpr float kContinueBack = 3.0f;    // metres, at the least
    static constexpr float kRunUp = 12.0f;          // metres back a continue goes
    static constexpr float kLevelRoad = 4.0f;       // degrees: road a continue may stand on
    static constexpr float kOverturnedFall = 2.0f;  // seconds at rest on its side that are a fall
    static constexpr float kOverturnedAngle = 70;   // degrees from upright: on its side
    static constexpr float kRestSpeed = 0.4f;       // m/s below which the scooter lies at rest
    static constexpr const char* kPitTag = "pit";   // the space under a gap's road

  private:
    // Where the scooter stood with both wheels on the road, upright: a place to continue from.
    struct Footing {
        engine::Vec2 position;     // metres
        float angle;               // degrees
        float slope;               // degrees, of the road under the wheels
        engine::Vec2 rear, front;  // the wheels' centres then, metres
    };
    // A child body's place relative to the scooter as the scene built it.
    struct Seat {
        engine::GameObject* object;
        engine::Vec3 local;  // metres
        float angle;         // degrees
    };
    RaceController* race_ = nullptr;  // the race controller on raceObject, looked up once
    // The rider fell and no continue has seated it again: the pedals and coins do nothing.
    bool riderDown() const;
    bool canDrive() const { return racing && !riderDown(); }
    // The rear motor and the lean as the held pedals ask, once the race lets them drive.
    void drivePedals();
    void watchFooting();
    void fall();

    bool gasHeld_ = false;        // the accelerator is down, whether or not the race has started
    bool brakeHeld_ = false;      // the brake is down, likewise
    bool gasLast_ = true;         // of two held pedals, the accelerator was pressed last
    bool drove_ = false;          // the pedals could drive on the last frame
    float overturned_ = 0;        // seconds
    bool crossedFinish_ = false;  // the clock stops at the finish time
    std::vector<Footing> footing_;
    std::vector<Seat> seats_;
};

void registerScooterType(engine::TypeRegistry& types);
