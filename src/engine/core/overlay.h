#pragma once
// Screens drawn by the platform layers over the game (an ad, the leaderboard,
// a banner). A modal overlay suspends the game as a phone app is suspended
// behind a full-screen screen: no game frames run and all input goes to it.

#include <string>

#include "engine/math.h"

namespace engine {

namespace gfx {
class Renderer;
}

class Overlay {
  public:
    virtual ~Overlay() = default;

    // True while it covers the game and takes all input.
    virtual bool modal() const = 0;
    // True while its drawing paints every pixel of the screen opaque: the
    // scene and the overlays under it are then not drawn at all.
    virtual bool coversScreen() const { return false; }
    // Each rendered frame while it is shown, with real (unscaled) seconds.
    virtual void update(double /*realSeconds*/) {}
    // Drawn after the scene and its canvases, in logical pixels.
    virtual void draw(gfx::Renderer& renderer) = 0;
    // Input, in logical pixels and control names; return true when used, so
    // the game's buttons under it do not see it.
    virtual bool pointerDown(int /*id*/, Vec2 /*px*/) { return false; }
    virtual bool pointerUp(int /*id*/, Vec2 /*px*/) { return false; }
    // The pointer moved (held or not); true keeps the game's widgets from it.
    virtual bool pointerMove(int /*id*/, Vec2 /*px*/) { return false; }
    // The mouse wheel at px: steps up (away from the user) above 0.
    virtual bool wheel(Vec2 /*px*/, float /*steps*/) { return false; }
    virtual bool controlDown(const std::string& /*name*/) { return false; }
    virtual bool controlUp(const std::string& /*name*/) { return false; }
    // Typed characters (after keyboard layout and compose), UTF-8.
    virtual bool textInput(const std::string& /*utf8*/) { return false; }
};

}  // namespace engine
