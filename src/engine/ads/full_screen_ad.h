#pragma once
// What every full-screen ad shares: it covers the whole screen, takes all
// input, and offers a close button in the top-right corner once it may be
// closed. Mouse, touch (a tap that starts and ends on the button), Escape,
// Backspace and the gamepad's B or Back close it.

#include <functional>
#include <string>

#include "engine/core/modal_screen.h"

namespace engine::ads {

class FullScreenAd : public ModalScreen {
  public:
    // screen: logical size in pixels; closableAfter: real seconds before the
    // close button appears; onClose runs once, when the player closes it.
    FullScreenAd(Vec2 screen, double closableAfter, std::function<void()> onClose);

    // Side of the square close button, and its margin from the corner, pixels.
    static constexpr float kCloseSize = 72;
    static constexpr float kCloseMargin = 24;

    void update(double realSeconds) override;
    void draw(gfx::Renderer& renderer) override;

    // Real seconds on screen so far.
    double shownFor() const { return shownFor_; }
    // True once the close button is offered.
    bool closable() const { return shownFor_ >= closableAfter_; }
    bool closed() const { return closed_; }
    // Where the close button sits, logical pixels.
    Rect closeButton() const { return closeButton_; }

  protected:
    // The close button, once it is offered.
    std::span<const Rect> buttons() const override;
    void clicked(std::size_t) override { close(); }
    void control(const std::string& name) override;

    // The ad itself, drawn under the close button.
    virtual void drawContent(gfx::Renderer& renderer) = 0;
    // Called from update with the same seconds, after shownFor() grew.
    virtual void advance(double /*realSeconds*/) {}
    Vec2 screen() const { return screen_; }

  private:
    void close();

    Vec2 screen_;
    Rect closeButton_;
    double closableAfter_;
    std::function<void()> onClose_;
    double shownFor_ = 0;
    bool closed_ = false;
};

}  // namespace engine::ads
