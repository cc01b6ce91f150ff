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

// Places its object 6 ahead of, 2 above and 8 in front of `target`.
class FollowCamera : public engine::Component {
  public:
    engine::GameObject* target = nullptr;  // the followed object (scene)
    void update() override;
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
class CloudDrift : public engine::Component {
  public:
    engine::Body* body = nullptr;  // the cloud's own body
    float cycleTime = 0;           // seconds into the drift cycle
    float speed = 0;               // drift speed, world units per second
    void start() override;
    void update() override;
};

void registerFollowerTypes(engine::TypeRegistry& types);
