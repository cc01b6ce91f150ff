#include "actors/traffic_light.h"

#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"

void TrafficLight::show(const char* tag, engine::GameObject* lit) {
    if (object().tag() != tag) object().setTag(tag);
    for (engine::GameObject* lamp : {redLamp, yellowLamp, greenLamp})
        if (lamp) lamp->setActive(lamp == lit);
}

void TrafficLight::start() {
    show(names::kUntagged, greenLamp);
}

void TrafficLight::update() {
    timer += game().time().deltaTime;
    if (timer >= kCycle) timer = 0;  // the excess is dropped, not carried over
    // Checked in this order on the same timer: at exactly 5 yellow wins, at exactly 6 red.
    if (timer >= 0 && timer <= kYellowAt) show(names::kUntagged, greenLamp);
    if (timer >= kYellowAt && timer <= kRedAt) show(names::kUntagged, yellowLamp);
    if (timer >= kRedAt && timer <= kCycle) show(names::kRedLightTag, redLamp);
}

void registerTrafficLightType(engine::TypeRegistry& types) {
    types.add<TrafficLight>("lightpole")
        .field("redlight", &TrafficLight::redLamp)
        .field("yellowlight", &TrafficLight::yellowLamp)
        .field("greenlight", &TrafficLight::greenLamp);
}
