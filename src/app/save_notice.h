#pragma once
// A small notice along the bottom of the screen for the whole run, over every
// scene: the data folder cannot be written, so nothing the player does will be
// saved. The game runs on; the player knows.

#include <string>

#include "engine/core/overlay.h"

namespace app {

class SaveNotice : public engine::Overlay {
  public:
    explicit SaveNotice(std::string problem);
    bool modal() const override { return false; }
    void draw(engine::gfx::Renderer& renderer) override;
    // The words shown.
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

}  // namespace app
