#pragma once
// Private to this module: the set of overlapping trigger pairs and the events
// it produces. Box2D 2.4 reports sensor overlaps only where one body is
// dynamic; the tracker tests kinematic bodies against the broad-phase itself
// so that code-moved objects enter and leave static zones too.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/physics/trigger_event.h"

class b2World;

namespace engine::physics {

class Body;
class Collider;

class TriggerTracker {
  public:
    TriggerTracker();
    // Gathers pairs for one step: kinematic bodies before Box2D moves anything
    // (the same moment Box2D updates its own contacts), Box2D's sensor
    // contacts after, then finishStep turns the difference into events.
    void beginStep();
    void gatherKinematic(const b2World& world, const std::vector<Body*>& kinematic);
    void gatherContacts(b2World& world);
    void finishStep();

    // Leave for every live pair involving c, outside a step.
    void endFor(const Collider* c);
    std::vector<TriggerEvent>& events() { return events_; }
    size_t overlapCount() const { return pairs_.size(); }
    void add(Collider* x, Collider* y);  // one overlapping pair found this step

  private:
    struct Pair {
        uint64_t key;  // lower collider id in the high half: sorts deterministically
        Collider* a;   // the trigger (the older one if both are)
        Collider* b;
    };
    std::vector<Pair> pairs_;  // overlapping after the last step, sorted by key
    std::vector<Pair> found_;  // this step's, before sorting
    std::vector<TriggerEvent> events_;
};

}  // namespace engine::physics
