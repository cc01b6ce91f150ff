#pragma once
// The police pursuer: each rendered frame it writes its position one fixed
// step closer to a point next to the scooter (close behind while the scooter
// rides, parked well back while it stands), starts the siren and the chase
// music when it gives chase, and is slowed and silenced by "pinsst" zones: a checkpoint ends
// the chase for the rest of the level. While the siren sounds, the HUD's marker at the left
// edge says how far behind the scooter it is.
// It has no catch rule: what it touches, its body pushes.

#include "engine/core/component.h"
#include "engine/math.h"

class AudioManager;

namespace engine {
class Body;
class Collider;
class GameObject;
class Text;
class TypeRegistry;
}  // namespace engine

class PoliceCar : public engine::Component {
  public:
    engine::GameObject* frontWheel =
        nullptr;  // front wheel object (scene); not moved by the pursuer
    engine::GameObject* rearWheel = nullptr;  // rear wheel object (scene); not moved by the pursuer
    engine::GameObject* scooter = nullptr;    // the object tagged "Player"
    engine::Body* ownBody = nullptr;          // its own body
    float maxStep = 0;                        // largest step per rendered frame, world units
    engine::GameObject* audioObject = nullptr;  // the object named "audioman"

    static constexpr float kStep = 0.0355f;        // units per frame, whatever the frame time
    static constexpr double kChaseAboveKmh = 5.0;  // scooter speed above which it gives chase
    static constexpr engine::Vec2 kChaseOffset{-2.35f, -0.3f};  // chase point from the scooter
    static constexpr engine::Vec2 kWaitOffset{-7.f, 0.f};       // parking point from the scooter
    static constexpr float kCheckpointDrag = 2;  // 1/s, set on entering a "pinsst" zone

    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;

    bool chaseOver() const { return over_; }
    static constexpr const char* kMarkerObject = "policemarker";  // the HUD's distance marker

  private:
    AudioManager* audio_ = nullptr;         // dj's audio manager, looked up once
    engine::GameObject* marker_ = nullptr;  // the HUD's marker of how far behind it is
    engine::Text* markerText_ = nullptr;
    bool over_ = false;                   // a checkpoint ended the chase for the rest of the level
    bool chasing_ = false;                // the siren is sounding for this pursuer
    engine::Body* playerBody_ = nullptr;  // the scooter's body, looked up once
};

// One frame of the pursuer's rules from its position p, the scooter's
// position q and speed (km/h). `chase` tells whether the chase rule held
// (the caller then tests the siren).
struct PursuitStep {
    engine::Vec2 position;
    bool chase = false;
};
PursuitStep pursue(engine::Vec2 p, engine::Vec2 q, double speedKmh, float step);

// p moved straight towards target by at most maxStep, never past it.
engine::Vec2 stepTowards(engine::Vec2 p, engine::Vec2 target, float maxStep);

void registerPoliceCarType(engine::TypeRegistry& types);
