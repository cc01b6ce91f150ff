/*
 * Draws the moving parts of the front fork and the rear shock, between points fixed to the body
 * and the wheels' drawn positions. start finds the wheels once, through the joints of the Scooter
 * on the same object; draw then reads the poses afresh on every call and moves nothing itself. A
 * wheel that start did not find leaves its side undrawn.
 */
#include "rider/suspension.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"
#include "engine/platform/renderer.h"
#include "rider/scooter.h"

namespace {
constexpr engine::Color kSliderColor{0.29f, 0.31f, 0.34f, 1};  // dark alloy
constexpr engine::Color kSealColor{0.1f, 0.1f, 0.12f, 1};
constexpr engine::Color kSpringColor{0.91f, 0.77f, 0.42f, 1};
constexpr engine::Color kDamperColor{0.2f, 0.21f, 0.24f, 1};

// Null for a missing joint, which draw takes as no wheel on that side.
engine::GameObject* wheelOf(const engine::WheelJoint* joint) {
    return joint ? joint->connectedBody : nullptr;
}
}  // namespace

void Suspension::start() {
    if (auto* scooter = object().get<Scooter>()) {
        front_ = wheelOf(scooter->frontWheel);
        rear_ = wheelOf(scooter->rearWheel);
    }
}

void Suspension::draw(engine::DrawContext& ctx) {
    const engine::Pose pose = object().drawnPose();
    const float rad = pose.angle * engine::kDegToRad, c = std::cos(rad), s = std::sin(rad);
    const engine::Vec2 at = pose.position.xy();
    // Rotates a body point by the pose's angle, then shifts it: at 90 degrees, (1, 0) lands at
    // (at.x, at.y + 1).
    auto world = [&](engine::Vec2 l) {
        return engine::Vec2{at.x + c * l.x - s * l.y, at.y + s * l.x + c * l.y};
    };
    const float ppm = ctx.view.pixelsPerMetre;
    // Widths are metres and follow the zoom, but never fall below one pixel, so thin parts stay
    // visible from afar.
    auto stroke = [&](engine::Vec2 a, engine::Vec2 b, float widthM, engine::Color col) {
        const engine::Color tint{col.r * color.r, col.g * color.g, col.b * color.b,
                                 col.a * color.a};
        ctx.renderer.line(ctx.view.toScreen(a), ctx.view.toScreen(b), std::max(1.f, widthM * ppm),
                          tint);
    };
    if (front_) {
        // The slider from the hub up along the fork: higher as the wheel rises.
        const engine::Vec2 hub = front_->drawnPose().position.xy();
        const engine::Vec2 top = world(kForkTop), foot = world(kForkFoot);
        engine::Vec2 dir{top.x - foot.x, top.y - foot.y};
        const float len = std::max(1e-4f, dir.length());
        dir = {dir.x / len, dir.y / len};
        const engine::Vec2 end{hub.x + dir.x * kSlider, hub.y + dir.y * kSlider};
        stroke(hub, end, 0.075f, kSliderColor);
        // Wider than the slider and laid over its last 0.03 m, so it is drawn second.
        const engine::Vec2 seal{end.x - dir.x * 0.03f, end.y - dir.y * 0.03f};
        stroke(seal, end, 0.085f, kSealColor);
    }
    if (rear_) {
        // The shock: a damper body from the top mount, and the spring's
        // coils over the whole length, closer together as it squeezes.
        const engine::Vec2 hub = rear_->drawnPose().position.xy();
        const engine::Vec2 top = world(kShockTop);
        engine::Vec2 d{hub.x - top.x, hub.y - top.y};
        // The floor keeps the division finite when the hub meets the mount.
        const float len = std::max(1e-4f, d.length());
        const engine::Vec2 u{d.x / len, d.y / len}, n{-u.y, u.x};
        stroke(top, {top.x + d.x * 0.55f, top.y + d.y * 0.55f}, 0.045f, kDamperColor);
        // Starts at 0.5, inside the body that ends at 0.55, so no gap opens at any length.
        stroke({top.x + d.x * 0.5f, top.y + d.y * 0.5f}, hub, 0.022f, kDamperColor);
        engine::Vec2 prev = top;
        for (int k = 1; k <= 2 * kCoils; ++k) {
            // With 6 coils, 12 corners stand at 1/13 to 12/13 of the length, alternately 0.025 m
            // to each side.
            const float t = static_cast<float>(k) / static_cast<float>(2 * kCoils + 1);
            const float side = (k % 2 ? 1.f : -1.f) * kCoilWidth * 0.5f;
            const engine::Vec2 p{top.x + d.x * t + n.x * side, top.y + d.y * t + n.y * side};
            stroke(prev, p, 0.018f, kSpringColor);
            prev = p;
        }
        stroke(prev, hub, 0.018f, kSpringColor);
    }
}

void registerSuspensionType(engine::TypeRegistry& types) {
    types.add<Suspension>("suspension")
        .field("order", static_cast<int Suspension::*>(&engine::Drawable::order))
        .field("color", static_cast<engine::Color Suspension::*>(&engine::Drawable::color));
}
