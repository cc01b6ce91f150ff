/*
 * Moves an object along x in unscaled time, and can also sway its height about where it stood at
 * start and wrap it round another object.
 */
#include "menus/menu_drift.h"

#include <cmath>

#include "engine/core/game.h"
#include "engine/core/registry.h"

void MenuDrift::start() {
    baseY_ = object().position().y;
}

void MenuDrift::update() {
    // Real time: a menu keeps moving whatever the time scale was left at.
    const float dt = game().time().unscaledDeltaTime;
    engine::Vec3 p = object().position();
    p.x += speed * dt;
    if (bob != 0) {
        phase_ += dt;
        p.y = baseY_ + bob * std::sin(phase_ * 5.3f) * std::sin(phase_ * 1.7f);
    }
    if (around && span > 0) {
        // Read each frame, as around may move too. With it at x 100 and span 40, a step to 121
        // comes out at 81.
        const float cx = around->position().x;
        while (p.x < cx - span / 2) p.x += span;
        while (p.x > cx + span / 2) p.x -= span;
    }
    object().setPosition(p);
}

void registerMenuDriftType(engine::TypeRegistry& types) {
    types.add<MenuDrift>("drift")
        .field("speed", &MenuDrift::speed)
        .field("bob", &MenuDrift::bob)
        .field("around", &MenuDrift::around)
        .field("span", &MenuDrift::span);
}
