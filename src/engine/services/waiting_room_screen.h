#pragma once
// The platform's waiting-room screen, over the suspended game while a quick
// game is set up: what the platform is doing (connecting, looking for
// players), its progress, the players found so far and a CANCEL button. It
// closes by itself once the room connects or nothing is pending any more.
// When the platform says why online play failed (GameServices::roomError),
// it shows that message and a BACK button instead. CANCEL and BACK leave the
// room, so the game returns to where it asked for one. Mouse or touch, Enter
// or Escape, the gamepad's A or B.

#include <functional>
#include <string>

#include "engine/core/modal_screen.h"
#include "engine/core/services.h"
#include "engine/services/screen_kit.h"

namespace engine::services {

class WaitingRoomScreen : public ModalScreen {
  public:
    // Shows the room of `services`; onClose takes the screen off the game.
    WaitingRoomScreen(GameServices& services, std::function<void()> onClose)
        : services_(services), onClose_(std::move(onClose)) {}

    // Starts over, for a screen shown again.
    void reset();
    // What the screen shows now (read each frame from the platform).
    const RoomStatus& status() const { return status_; }
    const std::string& failure() const { return failure_; }
    // The button's word: "CANCEL" while searching, "BACK" after a failure.
    const char* buttonLabel() const { return failure_.empty() ? "CANCEL" : "BACK"; }

    static constexpr Rect kPanel{240, 110, 800, 500};
    static constexpr Rect kButton{540, 525, 200, 52};
    // A player still alone this long (real seconds) is offered a race against the computer
    // racers: RACE THE COMPUTER takes it, KEEP WAITING declines and the search goes on.
    static constexpr double kOfferAfter = 20;
    static constexpr Rect kRaceButton{330, 420, 290, 52};
    static constexpr Rect kWaitButton{660, 420, 290, 52};
    // The offer is on screen.
    bool offering() const;
    // Takes or declines it (the buttons, or C / W, gamepad X / Y).
    void raceComputers();
    void keepWaiting();
    static constexpr int kSeats = 4;  // a room holds up to four players
    // Shown when the platform reports a failure without saying why.
    static constexpr const char* kFailedWithoutReason =
        "The online race could not be set up. Please try again.";

    void update(double realSeconds) override;
    void draw(gfx::Renderer& renderer) override;

  protected:
    std::span<const Rect> buttons() const override;
    void clicked(std::size_t button) override;
    void control(const std::string& name) override;

  private:
    void refresh();
    void leave();

    GameServices& services_;
    std::function<void()> onClose_;
    RoomStatus status_;
    std::string failure_;
    double shown_ = 0;       // real seconds on screen, for the moving dots
    double alone_ = 0;       // real seconds searching with nobody else found
    bool declined_ = false;  // KEEP WAITING: not offered again while this screen is up
};

}  // namespace engine::services
