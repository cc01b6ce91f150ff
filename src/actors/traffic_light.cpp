#include "actors/traffic_light.h"

#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"

void TrafficLight::show(const char* tag, engine::GameObject* lit) {
    if (object().tag() != tag) object().setTag(tag);
    for (engine::GameObject* lamp : {redlight, yellowlight, greenlight})
        if (lamp) lamp->setActive(lamp == lit);
}

void TrafficLight::start() {
    show(names::kUntagged, greenlight);
}

void TrafficLight::update() {
    timer += game().time().deltaTime;
    if (timer >= kCycle) timer = 0;  // the excess is dropped, not carried over
    // Checked in this order on the same timer: at exactly 5 yellow wins, at exactly 6 red.
    if (timer >= 0 && timer <= kYellowAt) show(names::kUntagged, greenlight);
    if (timer >= kYellowAt && timer <= kRedAt) show(names::kUntagged, yellowlight);
    if (timer >= kRedAt && timer <= kCycle) show(names::kRedLightTag, redlight);
}

void registerTrafficLightType(engine::TypeRegistry& types) {
    types.add<TrafficLight>("lightpole")
        .field("redlight", &TrafficLight::redlight)
        .field("yellowlight", &TrafficLight::yellowlight)
        .field("greenlight", &TrafficLight::greenlight);
}
