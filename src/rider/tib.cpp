/*
 * On contact with a collider tagged as ground, switches the rear wheel's motor off and the front's
 * on, disables the waist and torso joints and reports the fall to the race controller.
 */
#include "rider/tib.h"

#include "common/names.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"
#include "race/race_controller.h"

void tib::onTriggerEnter(engine::Collider& other) {
    if (other.object().tag() != names::kGroundTag) return;
    fall();
}

void tib::fall() {
    // Each link is checked separately, so an unset one skips only its own step.
    if (rearwheel) rearwheel->setUseMotor(false);
    if (frontwheel) frontwheel->setUseMotor(true);
    if (waistjoint) waistjoint->setEnabled(false);
    if (torsojoint) torsojoint->setEnabled(false);
    if (auto* race = maestro ? maestro->get<RaceController>() : nullptr) race->riderFell();
}

void registerTibType(engine::TypeRegistry& types) {
    types.add<tib>("tib")
        .field("maestro", &tib::maestro)
        .field("waistjoint", &tib::waistjoint)
        .field("torsojoint", &tib::torsojoint)
        .field("rearwheel", &tib::rearwheel)
        .field("frontwheel", &tib::frontwheel);
}
