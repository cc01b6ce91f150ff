#pragma once
// The platform's pop-up notification ("Signed in as Ann", an unlocked
// achievement): a short line over the game for a few seconds, placed by a
// gravity (see engine/core/services.h). It takes no input and does not stop
// the game.

#include <functional>
#include <string>

#include "engine/core/overlay.h"

namespace engine::services {

class Popup : public Overlay {
  public:
    // onExpired: the pop-up's time is up; called from update(), once.
    explicit Popup(std::function<void()> onExpired) : onExpired_(std::move(onExpired)) {}

    // Shows text for the given real seconds at the place the gravity names.
    void show(std::string text, int gravityValue, double seconds = kSeconds);
    // Moves it (and the next ones) to another place.
    void setGravity(int gravityValue) { gravity_ = gravityValue; }
    // Pixels from the screen's top edge to a pop-up placed at the top: the
    // game's own display (a race clock) may keep the band above it.
    void setTopMargin(float px) { topMargin_ = px; }
    const std::string& text() const { return text_; }
    // Its time is up (it is taken off the screen between frames).
    bool expired() const { return left_ <= 0; }
    // Where it is drawn, logical pixels.
    Rect box() const;

    static constexpr double kSeconds = 2.5;  // how long a pop-up stays, real seconds
    static constexpr Vec2 kSize{520, 56};    // pixels

    // Overlay entry points (see engine/core/overlay.h).
    bool modal() const override { return false; }
    void update(double realSeconds) override;
    void draw(gfx::Renderer& renderer) override;

  private:
    std::function<void()> onExpired_;
    std::string text_;
    int gravity_ = 0;
    float topMargin_ = 20;  // pixels
    double left_ = 0;       // real seconds
};

}  // namespace engine::services
