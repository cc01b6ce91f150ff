#pragma once
// A small notice along the bottom of the screen for the whole run, over every
// scene: the data folder cannot be written, so nothing the player does will be
// saved. The game runs on; the player knows.

#include <string>

#include "engine/core/overlay.h"

namespace engine {
class Game;
}

namespace app {

class SaveNotice : public engine::Overlay {
  public:
    // game: whose banner the strip keeps clear of (none: always at the bottom edge).
    explicit SaveNotice(std::string problem, const engine::Game* game = nullptr);
    bool modal() const override { return false; }
    void draw(engine::gfx::Renderer& renderer) override;
    // The words shown.
    const std::string& text() const { return text_; }
    // The strip's top edge this frame, logical pixels: above a banner along the
    // bottom, so that no ad hides it.
    float top() const;

  private:
    std::string text_;
    const engine::Game* game_;
};

}  // namespace app
