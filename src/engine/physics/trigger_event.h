#pragma once
// What a trigger overlap reports. A pair of colliders, at least one of them a
// trigger, gets Enter on the first step they overlap, Stay on every further
// step, and Leave when they part, or when either collider, its body's enabled
// state or its body goes away. At least one of the two bodies must move by
// itself or by code (dynamic or kinematic): two static colliders never report.

namespace engine::physics {

class Collider;

struct TriggerEvent {
    enum class Kind { Enter, Stay, Leave };
    Kind kind;
    Collider* a;  // a trigger (when both are, the older one)
    Collider* b;  // the other collider
};

}  // namespace engine::physics
