#pragma once
// Menu backgrounds in motion: an object that travels along x at a steady
// speed (a scooter riding by, the scenery bands and camera going with it),
// optionally kept within a span around another object by wrapping round.

#include "engine/core/component.h"

namespace engine {
class GameObject;
class TypeRegistry;
}  // namespace engine

class MenuDrift : public engine::Component {
  public:
    float speed = 6;                       // world units per second of real time
    float bob = 0;                         // up and down, world units (a scooter on a road)
    engine::GameObject* around = nullptr;  // wrap relative to this object
    float span = 0;                        // world units; 0: no wrapping
    void start() override;
    void update() override;

  private:
    float baseY_ = 0;
    float phase_ = 0;
};

void registerMenuDriftType(engine::TypeRegistry& types);
