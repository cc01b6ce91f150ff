#include "rider/scooter.h"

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
#include "replay/replay_desk.h"
#include "rider/fall_sensor.h"
#include "save/savefile.h"

void Scooter::awake() {
    savePath = save::savepath(game().files().dataFolder());
    // Without a readable save file the scooter rides as a fresh record (every level 0)
    // would make it: the handling of a first start and of a returning player at level 0
    // must be the same, so the scene's own joint values are never what is ridden.
    using save::Upgrades;
    Upgrades stored;
    if (engine::Files::exists(savePath)) {
        auto read = save::readsavefile(savePath);
        if (read.record) {
            record = std::move(read.record);
            stored = record->upgrades;
        } else {
            game().log().line("Player: " + read.error + "; riding with every upgrade at level 0");
        }
    }
    // A replay rides with the upgrades it was recorded with, whatever the save holds.
    if (auto* desk = game().platform<replay::Desk>(); desk && desk->playing())
        stored = desk->playing()->upgrades;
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
    const float damping = 1.0f - 0.1f * static_cast<float>(ride.suspension);
    rearSuspension = {damping, kRearSpringHz, kSuspensionAngle};
    frontSuspension = {damping, kFrontSpringHz, kSuspensionAngle};
    if (rearTyre) {
        if (auto* tyre = rearTyre->get<engine::CircleCollider>(); tyre && tyre->material)
            tyre->material->setFriction(0.5f + 0.1f * static_cast<float>(ride.energy));
    }
    leanTorque = static_cast<float>(ride.pins + 5);
    motorTorque = static_cast<float>(ride.engine + 5);
    motorSpeed = static_cast<float>(ride.maxspeed * 1000 + 5000);
    if (rearWheel) rearWheel->setSuspension(rearSuspension);
    if (frontWheel) frontWheel->setSuspension(frontSuspension);
}

void Scooter::start() {
    finishTime = 0;
    crossedFinish_ = false;
    raceObject = game().scene().findWithTag(names::kRaceControllerTag);
    race_ = raceObject ? raceObject->get<RaceController>() : nullptr;
    chassis = object().get<engine::Body>();
    coinsCollected = 0;
    if (rearWheel) rearWheel->setUseMotor(true);
    // The wheels and the rider as the scene seats them: a continue puts them back so.
    seats_.clear();
    for (engine::GameObject* child : object().children())
        if (child->get<engine::Body>())
            seats_.push_back({child, child->localPosition(), child->localAngle()});
    footing_.clear();
    if (rearWheel && rearWheel->connectedBody && frontWheel && frontWheel->connectedBody)
        footing_.push_back({object().position().xy(), object().angle(), 0.f,
                            rearWheel->connectedBody->position().xy(),
                            frontWheel->connectedBody->position().xy()});
    overturned_ = 0;
    drove_ = false;
}

bool Scooter::riderDown() const {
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
void Scooter::watchFooting() {
    constexpr float kUpright = 45;     // degrees
    constexpr float kSpacing = 0.25f;  // metres
    const float angle = std::remainder(object().angle(), 360.f);
    if (std::abs(angle) > kUpright || !touchesGround(rearWheel) || !touchesGround(frontWheel))
        return;
    const engine::Vec3 rear = rearWheel->connectedBody->position(),
                       front = frontWheel->connectedBody->position();
    const float slope = std::atan2(front.y - rear.y, front.x - rear.x) * 57.29578f;
    Footing here{object().position().xy(), angle, slope, rear.xy(), front.xy()};
    const size_t n = footing_.size();
    if (n >= 2 && std::abs(footing_[n - 2].position.x - here.position.x) < kSpacing)
        footing_.back() = here;
    else
        footing_.push_back(here);
}

// The rider comes off as when it touches the ground, so the race goes on as after any fall.
void Scooter::fall() {
    if (riderDown()) return;
    for (engine::GameObject* child : object().children())
        if (auto* rider = child->get<FallSensor>()) {
            rider->fall();
            return;
        }
    if (race_) race_->riderFell();
}

void Scooter::update() {
    if (coinsText) coinsText->text = numfmt::coins(coinsCollected);
    // The fall let go of the pedals: nothing leans the scooter until they are pressed again
    // after a continue.
    if (riderDown()) leaningForward = leaningBack = false;
    // A torque waits for the next physics step, and a frame with no game time
    // (paused, results) runs none: held through a pause it would pile up and
    // throw the scooter over on the first step after it.
    if (chassis && game().time().deltaTime > 0) {
        if (leaningForward) chassis->addTorque(leanTorque);
        if (leaningBack) chassis->addTorque(-leanTorque);
    }
    float dt = game().time().deltaTime;
    if (countdownText) countdownText->text = numfmt::wholeNumber(countdown);
    if (race_ && race_->gateOpen) countdown -= dt;
    if (countdown <= 0.5f) {
        if (countdownText) {
            countdownText->text = "GO";
            countdownText->color = {0, 100, 0, 1};
        }
        racing = true;
        // The frame the finish is crossed ends the clock at the result's time; its
        // update comes after the physics step that reported the finish.
        if (!crossedFinish_) raceClock += dt;
    }
    // A pedal held down at GO, or through a fall and its continue, drives from the first
    // frame it may: nobody lifts a finger to press again what they already hold.
    if (canDrive() && !drove_) drivePedals();
    drove_ = canDrive();
    if (auto* desk = game().platform<replay::Desk>()) {
        const engine::Vec3 at = object().position();
        desk->racePose({at.x, at.y, object().angle()}, raceClock);
    }
    if (countdown <= -0.5f && countdownText) countdownText->setEnabled(false);
    if (chassis && dt > 0 && !riderDown()) {
        watchFooting();
        // At rest on its side or upside down the scooter cannot go on: that is a fall.
        const float angle = std::abs(std::remainder(object().angle(), 360.f));
        const bool still = chassis->velocity().length() < kRestSpeed &&
                           std::abs(chassis->angularVelocity()) < 30.f;
        overturned_ = racing && angle > kOverturnedAngle && still ? overturned_ + dt : 0.f;
        if (overturned_ >= kOverturnedFall) fall();
    }
    if (speedText && chassis) {
        engine::Vec2 v = chassis->velocity();
        double speed =
            std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y) * 3.6;
        speedText->text = numfmt::wholeNumber(speed);
    }
    if (clockText) clockText->text = numfmt::raceTime(raceClock);
}

void Scooter::onTriggerEnter(engine::Collider& other) {
    // Down in a pit no wheel reaches the road again: the fall comes now, not when the rider
    // happens to touch the rocks.
    if (other.object().tag() == kPitTag) {
        fall();
        return;
    }
    if (other.object().tag() != names::kCoinTag || riderDown()) return;
    other.object().setActive(false);
    ++coinsCollected;
}

void Scooter::onTriggerExit(engine::Collider& other) {
    if (other.object().tag() != names::kFinishTag) return;
    finishTime = raceClock;
    crossedFinish_ = true;
    // The pose over the line ends the track the ghost of this run will follow.
    if (auto* desk = game().platform<replay::Desk>()) {
        const engine::Vec3 at = object().position();
        desk->racePose({at.x, at.y, object().angle()}, raceClock);
    }
    if (race_) race_->levelEnd(coinsCollected, finishTime);
}

void Scooter::drivePedals() {
    leaningForward = gasHeld_;
    leaningBack = brakeHeld_;
    // Both held: the motor follows the one pressed last.
    const bool forward = gasHeld_ && (gasLast_ || !brakeHeld_);
    if (!forward && !brakeHeld_) return;
    motor = {forward ? -motorSpeed : motorSpeed, motorTorque};
    if (rearWheel) {
        rearWheel->setMotor(motor);
        rearWheel->setUseMotor(true);
    }
}

void Scooter::accelerate() {
    gasHeld_ = true;
    gasLast_ = true;
    if (!canDrive()) return;
    motor = {-motorSpeed, motorTorque};
    if (rearWheel) {
        rearWheel->setMotor(motor);
        rearWheel->setUseMotor(true);
    }
    leaningForward = true;
}

// Letting go of one pedal while the other is still held hands the motor to the held one.
void Scooter::releaseAccelerator() {
    gasHeld_ = false;
    if (rearWheel) rearWheel->setUseMotor(false);
    leaningForward = false;
    if (brakeHeld_ && canDrive()) drivePedals();
}

void Scooter::brake() {
    brakeHeld_ = true;
    gasLast_ = false;
    if (!canDrive()) return;
    motor = {motorSpeed, motorTorque};
    if (rearWheel) {
        rearWheel->setMotor(motor);
        rearWheel->setUseMotor(true);
    }
    leaningBack = true;
}

void Scooter::releaseBrake() {
    brakeHeld_ = false;
    if (rearWheel) rearWheel->setUseMotor(false);
    leaningBack = false;
    if (gasHeld_ && canDrive()) drivePedals();
}

void Scooter::continueRide() {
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
    for (auto [joint, centre] : {std::pair{rearWheel, at.rear}, std::pair{frontWheel, at.front}})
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
    if (frontWheel) frontWheel->setUseMotor(false);
    overturned_ = 0;
    footing_.push_back(at);
}

void registerScooterType(engine::TypeRegistry& types) {
    types.add<Scooter>("Player")
        .field("reartire", &Scooter::rearTyre)
        .field("power", &Scooter::motorTorque)
        .field("maxspeed", &Scooter::motorSpeed)
        .field("speedt", &Scooter::speedText)
        .field("collectedcoinst", &Scooter::coinsText)
        .field("timert", &Scooter::clockText)
        .field("rearwheel", &Scooter::rearWheel)
        .field("frontwheel", &Scooter::frontWheel)
        .field("starttimer", &Scooter::countdownText)
        .op("accelerate", &Scooter::accelerate)
        .op("deaccelerate", &Scooter::releaseAccelerator)
        .op("brake", &Scooter::brake)
        .op("nobrake", &Scooter::releaseBrake);
}
