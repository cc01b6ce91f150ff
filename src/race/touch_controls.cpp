/*
 * Fades the on-screen buttons out while keys were the last input and back in afterwards, a little
 * each frame.
 */
#include "race/touch_controls.h"

#include <algorithm>

#include "engine/core/game.h"
#include "engine/core/input.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"

void TouchControls::update() {
    // Real time: the controls fade the same behind a pause or a fall's slow motion.
    const float dt = game().time().unscaledDeltaTime;
    const bool away = game().input().keysUsedLast();
    // A button the scene leaves unset is skipped. At 0.1 s a frame, a full fade-out takes four
    // frames.
    for (engine::Button* b : {brake, gas, pause}) {
        if (!b) continue;
        b->fade = away ? std::max(0.f, b->fade - dt / kFadeOutSeconds)
                       : std::min(1.f, b->fade + dt / kFadeInSeconds);
    }
}

void registerTouchControlsType(engine::TypeRegistry& types) {
    types.add<TouchControls>("touchcontrols")
        .field("brake", &TouchControls::brake)
        .field("gas", &TouchControls::gas)
        .field("pause", &TouchControls::pause);
}
