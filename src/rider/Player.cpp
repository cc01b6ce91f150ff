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
#include "engine/physics/body.h"
#include "engine/physics/material.h"
#include "race/race_controller.h"
#include "rider/tib.h"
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
    // The wheels and the rider as the scene seats them: a continue puts them back so.
    seats_.clear();
    for (engine::GameObject* child : object().children())
        if (child->get<engine::Body>())
            seats_.push_back({child, child->localPosition(), child->localAngle()});
    footing_.clear();
    if (rearwheel && rearwheel->connectedBody && frontwheel && frontwheel->connectedBody)
        footing_.push_back({object().position().xy(), object().angle(), 0.f,
                            rearwheel->connectedBody->position().xy(),
                            frontwheel->connectedBody->position().xy()});
    overturned_ = 0;
    drove_ = false;
}

bool Player::riderdown() const {
    return race_ && race_->riderDown;
}

namespace {
bool touchesGround(engine::WheelJoint* joint) {
    if (!joint || !joint->connectedBody) return false;
    auto* body = joint->connectedBody->get<engine::Body>();
    return body && body->handle() && body->handle()->touchingSolid();
}
}  // namespace

// Where both wheels stand on the road with the scooter upright is a place a continue may use.
// The newest place moves along until it is a quarter metre from the one before it, so a
// scooter standing still or creeping adds nothing.
void Player::watchfooting() {
    constexpr float kUpright = 45;     // degrees
    constexpr float kSpacing = 0.25f;  // metres
    const float angle = std::remainder(object().angle(), 360.f);
    if (std::abs(angle) > kUpright || !touchesGround(rearwheel) || !touchesGround(frontwheel))
        return;
    const engine::Vec3 rear = rearwheel->connectedBody->position(),
                       front = frontwheel->connectedBody->position();
    const float slope = std::atan2(front.y - rear.y, front.x - rear.x) * 57.29578f;
    Footing here{object().position().xy(), angle, slope, rear.xy(), front.xy()};
    const size_t n = footing_.size();
    if (n >= 2 && std::abs(footing_[n - 2].position.x - here.position.x) < kSpacing)
        footing_.back() = here;
    else
        footing_.push_back(here);
}

// The rider comes off as when it touches the ground, so the race goes on as after any fall.
void Player::fall() {
    if (riderdown()) return;
    for (engine::GameObject* child : object().children())
        if (auto* rider = child->get<tib>()) {
            rider->fall();
            return;
        }
    if (race_) race_->riderFell();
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
    // A pedal held down at GO, or through a fall and its continue, drives from the first
    // frame it may: nobody lifts a finger to press again what they already hold.
    if (candrive() && !drove_) drivepedals();
    drove_ = candrive();
    if (starttime <= -0.5f && starttimer) starttimer->setEnabled(false);
    if (rb2d && dt > 0 && !riderdown()) {
        watchfooting();
        // At rest on its side or upside down the scooter cannot go on: that is a fall.
        const float angle = std::abs(std::remainder(object().angle(), 360.f));
        const bool still =
            rb2d->velocity().length() < kRestSpeed && std::abs(rb2d->angularVelocity()) < 30.f;
        overturned_ = cango && angle > kOverturnedAngle && still ? overturned_ + dt : 0.f;
        if (overturned_ >= kOverturnedFall) fall();
    }
    if (speedt && rb2d) {
        engine::Vec2 v = rb2d->velocity();
        double speed =
            std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y) * 3.6;
        speedt->text = numfmt::f0(speed);
    }
    if (timert) timert->text = numfmt::f2(timer);
}

void Player::onTriggerEnter(engine::Collider& other) {
    // Down in a pit no wheel reaches the road again: the fall comes now, not when the rider
    // happens to touch the rocks.
    if (other.object().tag() == kPitTag) {
        fall();
        return;
    }
    if (other.object().tag() != names::kCoinTag || riderdown()) return;
    other.object().setActive(false);
    ++collectedcoins;
}

void Player::onTriggerExit(engine::Collider& other) {
    if (other.object().tag() != names::kFinishTag) return;
    score = timer;
    if (race_) race_->levelend(collectedcoins, score);
}

void Player::drivepedals() {
    rotateforward = gasheld_;
    rotatebackward = brakeheld_;
    // Both held: the motor follows the one pressed last.
    const bool forward = gasheld_ && (gaslast_ || !brakeheld_);
    if (!forward && !brakeheld_) return;
    jointmotor = {forward ? -maxspeed : maxspeed, power};
    if (rearwheel) {
        rearwheel->setMotor(jointmotor);
        rearwheel->setUseMotor(true);
    }
}

void Player::accelerate() {
    gasheld_ = true;
    gaslast_ = true;
    if (!candrive()) return;
    jointmotor = {-maxspeed, power};
    if (rearwheel) {
        rearwheel->setMotor(jointmotor);
        rearwheel->setUseMotor(true);
    }
    rotateforward = true;
}

// Letting go of one pedal while the other is still held hands the motor to the held one.
void Player::deaccelerate() {
    gasheld_ = false;
    if (rearwheel) rearwheel->setUseMotor(false);
    rotateforward = false;
    if (brakeheld_ && candrive()) drivepedals();
}

void Player::brake() {
    brakeheld_ = true;
    gaslast_ = false;
    if (!candrive()) return;
    jointmotor = {maxspeed, power};
    if (rearwheel) {
        rearwheel->setMotor(jointmotor);
        rearwheel->setUseMotor(true);
    }
    rotatebackward = true;
}

void Player::nobrake() {
    brakeheld_ = false;
    if (rearwheel) rearwheel->setUseMotor(false);
    rotatebackward = false;
    if (gasheld_ && candrive()) drivepedals();
}

void Player::continueride() {
    if (footing_.empty()) return;
    // The last footing lies where the wheels left the road; the continue goes back from there
    // to level road with a run-up: from rest at the foot of a ramp the motor cannot climb it.
    const float from = footing_.back().position.x - std::max(kContinueBack, kRunUp);
    Footing at = footing_.front();
    for (auto it = footing_.rbegin(); it != footing_.rend(); ++it)
        if (it->position.x <= from && std::abs(it->slope) <= kLevelRoad) {
            at = *it;
            break;
        }
    // A hair above the place the wheels rested on, so nothing starts inside the road.
    constexpr float kLift = 0.03f;  // metres
    const engine::Vec3 was = object().position();
    object().setAngle(at.angle);
    object().setPosition({at.position.x, at.position.y + kLift, was.z});
    // The rider in its seat; the wheels where they stood on the road then, since a suspension
    // squeezed by a landing put them higher on the scooter than the scene does.
    for (const Seat& seat : seats_) {
        seat.object->setLocalPosition(seat.local);
        seat.object->setLocalAngle(seat.angle);
    }
    for (auto [joint, centre] : {std::pair{rearwheel, at.rear}, std::pair{frontwheel, at.front}})
        if (joint && joint->connectedBody)
            joint->connectedBody->setPosition(
                {centre.x, centre.y + kLift, joint->connectedBody->position().z});
    auto rest = [](engine::GameObject* o) {
        if (auto* body = o->get<engine::Body>(); body && body->handle()) {
            body->setVelocity({0, 0});
            body->handle()->setAngularVelocity(0);
        }
    };
    rest(&object());
    for (const Seat& seat : seats_) rest(seat.object);
    // The fall braked the front wheel; back on the road it rolls free again.
    if (frontwheel) frontwheel->setUseMotor(false);
    overturned_ = 0;
    footing_.push_back(at);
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
