#include "rider/Player.h"

#include <algorithm>
#include <cmath>

#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/files.h"
#include "engine/core/game.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"
#include "engine/physics/material.h"
#include "race/race_controller.h"
#include "save/savefile.h"

void Player::awake() {
    destination = save::savepath(game().files().dataFolder());
    // Without a readable save file the scooter rides as a fresh record (every level 0)
    // would make it: the handling of a first start and of a returning player at level 0
    // must be the same, so the scene's own joint values are never what is ridden.
    using save::Upgrades;
    Upgrades stored;
    if (engine::Files::exists(destination)) {
        auto read = save::readsavefile(destination);
        if (read.record) {
            data = std::move(read.record);
            stored = data->upgrades;
        } else {
            game().log().line("Player: " + read.error + "; riding with every upgrade at level 0");
        }
    }
    // A hand-edited or foreign save file may hold any level; the record keeps it, the physics
    // only ever sees the levels the store sells. The siren changes nothing here.
    for (int line : {Upgrades::kSuspension, Upgrades::kEnergy, Upgrades::kPins, Upgrades::kEngine,
                     Upgrades::kMaxspeed})
        if (const int level = stored[line]; Upgrades::applicable(level) != level)
            game().log().line("Player: upgrade " + std::string(Upgrades::kNames[line]) + " level " +
                              std::to_string(level) + " is outside 0 to " +
                              std::to_string(Upgrades::kTop) + "; riding with " +
                              std::to_string(Upgrades::applicable(level)));
    const Upgrades ride = stored.clamped();
    suspenr = {1.0f - 0.1f * static_cast<float>(ride.suspension), 6.46f, 90};
    suspenf = {1.0f - 0.1f * static_cast<float>(ride.suspension), 3.28f, 90};
    if (reartire) {
        if (auto* tyre = reartire->get<engine::CircleCollider>(); tyre && tyre->material)
            tyre->material->setFriction(0.5f + 0.1f * static_cast<float>(ride.energy));
    }
    balance = static_cast<float>(ride.pins + 5);
    power = static_cast<float>(ride.engine + 5);
    maxspeed = static_cast<float>(ride.maxspeed * 1000 + 5000);
    if (rearwheel) rearwheel->setSuspension(suspenr);
    if (frontwheel) frontwheel->setSuspension(suspenf);
}

void Player::start() {
    score = 0;
    pausemaestro = game().scene().findWithTag(names::kMaestroTag);
    race_ = pausemaestro ? pausemaestro->get<RaceController>() : nullptr;
    rb2d = object().get<engine::Body>();
    collectedcoins = 0;
    if (rearwheel) rearwheel->setUseMotor(true);
}

bool Player::riderdown() const {
    return race_ && race_->riderDown;
}

void Player::update() {
    if (collectedcoinst) collectedcoinst->text = numfmt::coins(collectedcoins);
    // The fall let go of the pedals: nothing leans the scooter until they are pressed again
    // after a continue.
    if (riderdown()) rotateforward = rotatebackward = false;
    // A torque waits for the next physics step, and a frame with no game time
    // (paused, results) runs none: held through a pause it would pile up and
    // throw the scooter over on the first step after it.
    if (rb2d && game().time().deltaTime > 0) {
        if (rotateforward) rb2d->addTorque(balance);
        if (rotatebackward) rb2d->addTorque(-balance);
    }
    float dt = game().time().deltaTime;
    if (starttimer) starttimer->text = numfmt::f0(starttime);
    if (race_ && race_->gateOpen) starttime -= dt;
    if (starttime <= 0.5f) {
        if (starttimer) {
            starttimer->text = "GO";
            starttimer->color = {0, 100, 0, 1};
        }
        cango = true;
        timer += dt;
    }
    if (starttime <= -0.5f && starttimer) starttimer->setEnabled(false);
    if (speedt && rb2d) {
        engine::Vec2 v = rb2d->velocity();
        double speed =
            std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y) * 3.6;
        speedt->text = numfmt::f0(speed);
    }
    if (timert) timert->text = numfmt::f2(timer);
}

void Player::onTriggerEnter(engine::Collider& other) {
    if (other.object().tag() != names::kCoinTag || riderdown()) return;
    other.object().setActive(false);
    ++collectedcoins;
}

void Player::onTriggerExit(engine::Collider& other) {
    if (other.object().tag() != names::kFinishTag) return;
    score = timer;
    if (race_) race_->levelend(collectedcoins, score);
}

void Player::accelerate() {
    if (!cango || riderdown()) return;
    jointmotor = {-maxspeed, power};
    if (rearwheel) {
        rearwheel->setMotor(jointmotor);
        rearwheel->setUseMotor(true);
    }
    rotateforward = true;
}

void Player::deaccelerate() {
    if (rearwheel) rearwheel->setUseMotor(false);
    rotateforward = false;
}

void Player::brake() {
    if (!cango || riderdown()) return;
    jointmotor = {maxspeed, power};
    if (rearwheel) {
        rearwheel->setMotor(jointmotor);
        rearwheel->setUseMotor(true);
    }
    rotatebackward = true;
}

void Player::nobrake() {
    if (rearwheel) rearwheel->setUseMotor(false);
    rotatebackward = false;
}

void registerPlayerType(engine::TypeRegistry& types) {
    types.add<Player>("Player")
        .field("reartire", &Player::reartire)
        .field("power", &Player::power)
        .field("maxspeed", &Player::maxspeed)
        .field("speedt", &Player::speedt)
        .field("collectedcoinst", &Player::collectedcoinst)
        .field("timert", &Player::timert)
        .field("rearwheel", &Player::rearwheel)
        .field("frontwheel", &Player::frontwheel)
        .field("starttimer", &Player::starttimer)
        .op("accelerate", &Player::accelerate)
        .op("deaccelerate", &Player::deaccelerate)
        .op("brake", &Player::brake)
        .op("nobrake", &Player::nobrake);
}
