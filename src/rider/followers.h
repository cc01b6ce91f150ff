#pragma once
// The view's followers: the camera ahead of the scooter, the background at a
// fixed height under it, scenery layers carried along at their own height,
// and clouds drifting to and fro.

#include "engine/core/component.h"

namespace engine {
class Body;
class GameObject;
class TypeRegistry;
}  // namespace engine

// Keeps `target` a quarter of the view's width from its left edge and 46 % of its height from
// the bottom, 8 in front of it, and zooms out with speed: close enough at rest that the
// scooter is a tenth of the screen's width, far enough at speed that the road ahead is in view.
// Without a Camera2D on its object it stays 6 ahead of and 2 above `target`.
class FollowCamera : public engine::Component {
  public:
    engine::GameObject* target = nullptr;  // the followed object (scene)
    void start() override;
    void update() override;

    static constexpr float kRestSize = 4.0f;      // half the view's height at rest, metres
    static constexpr float kTopSize = 7.5f;       // ... at speed
    static constexpr float kSizePerSpeed = 0.2f;  // metres of half-height per m/s
    static constexpr float kZoomSeconds = 0.8f;   // time constant of the zoom
    static constexpr float kAcross = 0.25f;       // the scooter's place across the view
    static constexpr float kUp = 0.46f;           // ... and up it
    static constexpr float kAspect = 16.f / 9.f;  // the logical screen, 1280 x 720

  private:
    engine::Body* body_ = nullptr;  // the followed object's body, for its speed
};

// Keeps its object under `target` at height 3, depth 0.
class BackgroundFollower : public engine::Component {
  public:
    engine::GameObject* target = nullptr;  // the followed object (scene)
    void update() override;
};

// Carries its object along with the scooter, keeping its own height.
class LayerFollower : public engine::Component {
  public:
    engine::GameObject* scooter = nullptr;  // the object tagged "Player"
    void start() override;
    void update() override;
};

// Drifts forward for 5 s and back for 5 s at a random speed.
// A cloud farther than kStillBeyond from the scooter (far out of any view)
// holds still, its body taken out of the physics world so that it costs the
// step nothing; its cycle runs on, and it drifts again, with a body built
// where it stands, as the scooter comes near.
class CloudDrift : public engine::Component {
  public:
    static constexpr float kStillBeyond = 60;  // metres along the road
    engine::Body* body = nullptr;              // the cloud's own body
    engine::GameObject* rider = nullptr;       // the object tagged "Player", if any
    float cycleTime = 0;                       // seconds into the drift cycle
    float speed = 0;                           // drift speed, world units per second
    bool still = false;                        // held still, far from the scooter
    void start() override;
    void update() override;
};

void registerFollowerTypes(engine::TypeRegistry& types);
