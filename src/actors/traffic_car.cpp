#include "actors/traffic_car.h"

#include <string>

#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"

namespace {
float vxOf(const engine::GameObject& o) {
    engine::Body* b = o.body();
    return b ? b->velocity().x : 0.f;
}
}  // namespace

void TrafficCar::start() {
    ownBody = object().get<engine::Body>();
}

void TrafficCar::update() {
    if (!ownBody) return;
    // A frame of no game time (paused) pushes for no time: without this the
    // pushes of a long pause would pile up and fire all at once on resuming.
    if (ownBody->velocity().x <= kPushBelow && game().time().deltaTime > 0) {
        // Held by drag 1000 the push only creeps the car on at about 1 mm/s,
        // under Box2D's sleep tolerance: a parked car may fall asleep instead
        // of being solved every step. The rules that let it go (drag 0 or 1)
        // wake it with the next push; a collision wakes it as always.
        if (ownBody->currentLinearDrag() >= kDragStop)
            ownBody->addForceUnlessResting(kPush);
        else
            ownBody->addForce(kPush);
    }
    for (engine::GameObject* wheel : {frontWheel, rearWheel})
        if (wheel) wheel->setLocalAngle(wheel->localAngle() + ownBody->velocity().x);
}

bool TrafficCar::ahead(const engine::GameObject& other) const {
    return object().position().x < other.position().x;
}

void TrafficCar::lift(float dy) {
    engine::Vec3 p = object().position();
    object().setPosition({p.x, p.y + dy, 0});
}

bool TrafficCar::keepDistance(const engine::GameObject& other, const std::string& tag,
                              float stopAtOrBelow) {
    if (tag == names::kCarTag) {
        if (ahead(other)) {
            ownBody->setLinearDrag(kDragSlow);
            if (vxOf(other) <= stopAtOrBelow) ownBody->setLinearDrag(kDragStop);
        }
        return true;
    }
    if (tag == names::kRedLightTag) {
        if (ahead(other)) ownBody->setLinearDrag(kDragStop);
        return true;
    }
    return false;
}

void TrafficCar::onTriggerEnter(engine::Collider& other) {
    if (!ownBody) return;
    keepDistance(other.object(), other.object().tag(), kStopBehindOnContact);
}

void TrafficCar::onTriggerStay(engine::Collider& other) {
    if (!ownBody) return;
    const std::string& tag = other.object().tag();
    if (keepDistance(other.object(), tag, kStopBehindInContact)) return;
    if (tag == names::kUntagged) {
        ownBody->setLinearDrag(kDragFree);
    } else if (tag == names::kUpLongTag || tag == names::kUpShortTag) {
        lift(kLiftStraight);
    } else if (tag == names::kUpCurveTag) {
        lift(kLiftCurve);
    }
}

void TrafficCar::onTriggerExit(engine::Collider& other) {
    if (!ownBody) return;
    const engine::GameObject& o = other.object();
    if (o.tag() == names::kCarTag && ahead(o)) ownBody->setLinearDrag(kDragFree);
}

void registerTrafficCarType(engine::TypeRegistry& types) {
    types.add<TrafficCar>("aicars")
        .field("fronttire", &TrafficCar::frontWheel)
        .field("reartire", &TrafficCar::rearWheel)
        .field("aicar", &TrafficCar::ownBody)
        .field("cars",
               [](TrafficCar& a, const nlohmann::json& j, engine::LoadContext& ctx) {
                   if (!j.is_array()) ctx.fail("cars must be a list of object names");
                   // Sized first: each entry is filled in once the scene is read.
                   a.cars.assign(j.size(), nullptr);
                   for (size_t i = 0; i < j.size(); ++i) engine::readField(a.cars[i], j[i], ctx);
               })
        .field("aicol", &TrafficCar::ownCollider);
}
