/*
 * Turns a ground contact into a fall: the trigger handler filters by tag, then fall() switches the
 * wheel motors, disables both rider joints and last tells the race controller.
 */
#include "rider/fall_sensor.h"

#include "common/names.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"
#include "race/race_controller.h"

void FallSensor::onTriggerEnter(engine::Collider& other) {
    if (other.object().tag() != names::kGroundTag) return;
    fall();
}

// Keeps no record of an earlier fall, so each further ground contact or direct call repeats the
// steps, riderFell() included. A null pointer skips just its own step.
void FallSensor::fall() {
    if (rearWheel) rearWheel->setUseMotor(false);
    if (frontWheel) frontWheel->setUseMotor(true);
    if (waistJoint) waistJoint->setEnabled(false);
    if (torsoJoint) torsoJoint->setEnabled(false);
    if (auto* race = raceObject ? raceObject->get<RaceController>() : nullptr) race->riderFell();
}

void registerFallSensorType(engine::TypeRegistry& types) {
    // The registered strings are separate from the C++ names, as "maestro" for raceObject shows,
    // so renaming a member does not change them.
    types.add<FallSensor>("tib")
        .field("maestro", &FallSensor::raceObject)
        .field("waistjoint", &FallSensor::waistJoint)
        .field("torsojoint", &FallSensor::torsoJoint)
        .field("rearwheel", &FallSensor::rearWheel)
        .field("frontwheel", &FallSensor::frontWheel);
}
