#pragma once
// The player's scooter: applies the stored upgrades to its physics, turns the
// pedals into rear-motor commands and a tilting torque, runs the countdown and
// the race clock, counts coins and reports the finish.

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/physics_components.h"
#include "save/warehouse.h"

namespace engine {
class GameObject;
class Text;
class TypeRegistry;
}  // namespace engine

class RaceController;

class Player : public engine::Component {
  public:
    engine::GameObject* reartire =
        nullptr;                   // rear wheel; its collider's material takes the tyre friction
    engine::Body* rb2d = nullptr;  // the chassis body
    engine::GameObject* pausemaestro = nullptr;  // object tagged "maestro"
    float timer = 0;                             // race clock, seconds
    float power = 0;                             // rear motor maximum torque, N m
    float maxspeed = 0;                          // rear motor speed magnitude, degrees per second
    int collectedcoins = 0;                      // coins picked up in this run
    float score = 0;                             // race time at the finish, seconds
    engine::Text* speedt = nullptr;              // speed display
    engine::Text* collectedcoinst = nullptr;     // coin display
    std::optional<save::warehouse> data;         // the save record read at creation
    engine::Text* timert = nullptr;              // clock display
    std::string destination;                     // save file path
    engine::WheelJoint* rearwheel = nullptr;     // driven wheel
    engine::WheelJoint* frontwheel = nullptr;
    engine::JointMotor jointmotor;       // working copy of the rear motor settings
    bool rotateforward = false;          // accelerator held
    bool rotatebackward = false;         // brake held
    float starttime = 3.4f;              // countdown, seconds
    engine::Text* starttimer = nullptr;  // countdown display
    bool cango = false;                  // "GO" reached
    engine::JointSuspension suspenr;     // rear suspension settings
    engine::JointSuspension suspenf;     // front suspension settings
    float balance = 0;                   // tilting torque, N m: lean level + 5 from creation on

    void awake() override;
    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void accelerate();
    void deaccelerate();
    void brake();
    void nobrake();

  private:
    RaceController* race_ = nullptr;  // the race controller on pausemaestro, looked up once
    // The rider fell and no continue has seated it again: the pedals and coins do nothing.
    bool riderdown() const;
};

void registerPlayerType(engine::TypeRegistry& types);
