/*
 * Poses the rider by turning the points of its upright drawing. start() keeps a copy of the
 * shape's parts, and update() eases the lean towards the pedals and writes the turned points into
 * the live shape. Each frame starts again from the copy, so rotations do not pile up.
 */
#include "rider/rider_pose.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "rider/scooter.h"

namespace {
// The rider's drawing (tools/levels/art.py rider_parts), nine parts, each with
// its rim first: which part a shape part is, by its place.
constexpr std::size_t kRiderParts = 9;
// The order must match the order of the parts in the drawing, since update() casts a part's index
// modulo nine to this.
enum Part { FarLeg, NearLeg, Shoe, Torso, Arm, Hand, Head, Helmet, Visor };
constexpr engine::Vec2 kHip{0.02f, 0.0f};    // metres, the rider's own frame
constexpr engine::Vec2 kNeck{0.26f, 0.52f};  // metres, upright

// Positive degrees turn counter-clockwise with y up: (1, 0) about the origin by 90 becomes (0, 1).
engine::Vec2 turned(engine::Vec2 p, engine::Vec2 about, float degrees) {
    const float a = degrees * 0.0174533f, c = std::cos(a), s = std::sin(a);
    const engine::Vec2 d{p.x - about.x, p.y - about.y};
    return {about.x + c * d.x - s * d.y, about.y + s * d.x + c * d.y};
}
}  // namespace

void RiderPose::start() {
    shape_ = object().get<engine::Shape>();
    for (engine::GameObject* o = object().parent(); o && !scooter_; o = o->parent())
        scooter_ = o->get<Scooter>();
    // Any other part count leaves rest_ empty, and update() then leaves the drawing alone.
    if (shape_ && shape_->parts.size() % kRiderParts == 0) rest_ = shape_->parts;
}

void RiderPose::update() {
    if (!shape_ || !scooter_ || rest_.empty() || shape_->parts.size() != rest_.size()) return;
    const float dt = game().time().deltaTime;
    if (!(dt > 0)) return;
    const bool drive = scooter_->racing && !scooter_->riderIsDown();
    // Both pedals together cancel out to upright, as does a rider who is down or not yet racing.
    const float goal = !drive                                               ? 0.f
                       : scooter_->leaningForward && !scooter_->leaningBack ? kLeanDegrees
                       : scooter_->leaningBack && !scooter_->leaningForward ? -kLeanDegrees
                                                                            : 0.f;
    // At 60 frames a second each frame closes about 11% of the gap; the cap at 1 keeps a long
    // frame from overshooting.
    lean_ += (goal - lean_) * std::min(1.f, dt / kLeanSeconds);
    // The head looks ahead: it turns back by a share of the rider's tilt.
    float tilt = std::remainder(object().angle(), 360.f);
    // A tilt of 20 with a full backward lean of 14 turns the head by -12 - 7 = -19 degrees.
    const float head = -kHeadShare * std::clamp(tilt, -40.f, 40.f) - lean_ * 0.5f;
    const engine::Vec2 neck = turned(kNeck, kHip, lean_);
    for (std::size_t k = 0; k < rest_.size(); ++k) {
        const engine::ShapePart& from = rest_[k];
        engine::ShapePart& to = shape_->parts[k];
        switch (static_cast<Part>(k % kRiderParts)) {
            case Torso:
                for (std::size_t i = 0; i < from.points.size(); ++i)
                    to.points[i] = turned(from.points[i], kHip, lean_);
                break;
            case Arm:  // the shoulder goes with the torso, the hand stays on the bars
                // The third point, the hand's end, is left as drawn, while the middle one takes
                // half the lean so the arm bends between them.
                if (from.points.size() == 3) {
                    to.points[0] = turned(from.points[0], kHip, lean_);
                    to.points[1] = turned(from.points[1], kHip, lean_ * 0.5f);
                }
                break;
            case Head:
            case Helmet:
            case Visor: {
                // The head turns about the upright neck first and is then moved by as much as the
                // lean moved the neck, which keeps it on the torso.
                const engine::Vec2 shift{neck.x - kNeck.x, neck.y - kNeck.y};
                auto place = [&](engine::Vec2 p) {
                    const engine::Vec2 q = turned(p, kNeck, head);
                    return engine::Vec2{q.x + shift.x, q.y + shift.y};
                };
                for (std::size_t i = 0; i < from.points.size(); ++i)
                    to.points[i] = place(from.points[i]);
                // A circle is placed by its centre, which the loop over the points does not reach.
                if (from.kind == engine::ShapePart::Kind::Circle) to.center = place(from.center);
                break;
            }
            default:
                break;
        }
    }
}

void registerRiderPoseType(engine::TypeRegistry& types) {
    types.add<RiderPose>("riderpose");
}
