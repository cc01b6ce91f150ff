#include "rider/Player.h"

#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/files.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"
#include "engine/physics/material.h"
#include "race/maestro.h"
#include "save/savefile.h"

void Player::awake() {
    destination = game().files().persistentDataPath() + names::kSaveFileSuffix;
    if (!engine::Files::exists(destination)) return;
    auto read = save::readsavefile(destination);
    if (!read.record) {
        game().log().line("Player: " + read.error);
        return;
    }
    data = std::move(read.record);
    const save::warehouse& d = *data;
    suspenr = {1.0f - 0.1f * static_cast<float>(d.suspension), 6.46f, 90};
    suspenf = {1.0f - 0.1f * static_cast<float>(d.suspension), 3.28f, 90};
    if (reartire) {
        if (auto* tyre = reartire->get<engine::CircleCollider>(); tyre && tyre->material)
            tyre->material->setFriction(0.5f + 0.1f * static_cast<float>(d.energy));
    }
    balance = static_cast<float>(d.pins + 5);
    power = static_cast<float>(d.engine + 5);
    maxspeed = static_cast<float>(d.maxspeed * 1000 + 5000);
    if (rearwheel) rearwheel->setSuspension(suspenr);
    if (frontwheel) frontwheel->setSuspension(suspenf);
}

void Player::start() {
    score = 0;
    pausemaestro = game().scene().findWithTag(names::kMaestroTag);
    rb2d = object().get<engine::Body>();
    collectedcoins = 0;
    if (rearwheel) rearwheel->setUseMotor(true);
}

void Player::update() {
    if (collectedcoinst) collectedcoinst->text = numfmt::coins(collectedcoins);
    if (rb2d) {
        if (rotateforward) rb2d->addTorque(balance);
        if (rotatebackward) rb2d->addTorque(-balance);
    }
    float dt = game().time().deltaTime;
    if (starttimer) starttimer->text = numfmt::f0(starttime);
    auto* race = pausemaestro ? pausemaestro->get<maestro>() : nullptr;
    if (race && race->allready) starttime -= dt;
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
        double speed = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y) * 3.6;
        speedt->text = numfmt::f0(speed);
    }
    if (timert) timert->text = numfmt::f2(timer);
}

void Player::onTriggerEnter(engine::Collider& other) {
    if (other.object().tag() != names::kCoinTag) return;
    other.object().setActive(false);
    ++collectedcoins;
}

void Player::onTriggerExit(engine::Collider& other) {
    if (other.object().tag() != names::kFinishTag) return;
    score = timer;
    if (auto* race = pausemaestro ? pausemaestro->get<maestro>() : nullptr) race->levelend(collectedcoins, score);
}

void Player::accelerate() {
    if (!cango) return;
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
    if (!cango) return;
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
