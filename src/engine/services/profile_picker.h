#pragma once
// The local platform's account chooser: the profiles kept on this machine,
// most recently used first, and a line to type a new name on. Mouse or touch:
// tap a profile to play as it, tap the last line and type, then OK. Keyboard
// and gamepad: Up/Down (d-pad) select, Enter (A, Start) chooses, Escape (B,
// Back) cancels, Backspace deletes the last typed character. It covers the
// game, which is suspended until a profile is chosen or the choice cancelled.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/modal_screen.h"
#include "engine/services/screen_kit.h"

namespace engine::services {

class ProfilePicker : public ModalScreen {
  public:
    // onChosen gets the chosen or typed name; onCancelled runs when the player backs out.
    ProfilePicker(std::function<void(std::string)> onChosen, std::function<void()> onCancelled)
        : onChosen_(std::move(onChosen)), onCancelled_(std::move(onCancelled)) {}

    // Starts a choice among these names (most recent first).
    void reset(std::vector<std::string> profiles);

    const std::vector<std::string>& profiles() const { return profiles_; }
    // The selected line: an index into profiles(), or profiles().size() for the new name.
    size_t selected() const { return selected_; }
    const std::string& typed() const { return typed_; }

    // A typed name keeps at most this many characters.
    static constexpr size_t kMaxNameChars = 24;
    // Profile lines shown at once; the list scrolls to keep the selection in view.
    static constexpr size_t kVisibleLines = 8;
    // Layout, logical pixels: the line at a visible position (0 at the top), the buttons.
    static Rect line(size_t visiblePosition);
    static constexpr Rect kPanel{340, 60, 600, 600};
    static constexpr Rect kOk{420, 590, 200, 50};
    static constexpr Rect kCancel{660, 590, 200, 50};

    void draw(gfx::Renderer& renderer) override;

  protected:
    // The visible lines, then OK and Cancel.
    std::span<const Rect> buttons() const override;
    void clicked(std::size_t button) override;
    void control(const std::string& name) override;
    void typed(const std::string& utf8) override;

  private:
    size_t lineCount() const { return profiles_.size() + 1; }
    size_t firstVisible() const;
    void confirm();
    void erase();

    std::function<void(std::string)> onChosen_;
    std::function<void()> onCancelled_;
    std::vector<std::string> profiles_;
    std::string typed_;
    size_t selected_ = 0;
};

}  // namespace engine::services
