/*
 * Ends the ride when the rider's trigger meets an object with the ground tag: the drive is
 * switched, both body joints let go, and the race controller is told through zerohealth.
 */
#include "rider/tib.h"

#include "common/names.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"
#include "race/maestro.h"

void tib::onTriggerEnter(engine::Collider& other) {
    if (other.object().tag() != names::kGroundTag) return;
    if (rearwheel) rearwheel->setUseMotor(false);
    if (frontwheel) frontwheel->setUseMotor(true);
    if (waistjoint) waistjoint->setEnabled(false);
    if (torsojoint) torsojoint->setEnabled(false);
    // The field maestro hides the class of that name, so the class needs the leading ::.
    if (auto* race = maestro ? maestro->get<::maestro>() : nullptr) race->zerohealth();
}

void registerTibType(engine::TypeRegistry& types) {
    types.add<tib>("tib")
        .field("maestro", &tib::maestro)
        .field("waistjoint", &tib::waistjoint)
        .field("torsojoint", &tib::torsojoint)
        .field("rearwheel", &tib::rearwheel)
        .field("frontwheel", &tib::frontwheel);
}
