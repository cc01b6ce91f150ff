#pragma once
// The local platform's leaderboard screen: one page per leaderboard, each
// with its best entries (rank, name, time) and the player's own entry. It
// covers the game, which is suspended while it shows. Closed by the X button
// (mouse or touch), Escape or Backspace, or the gamepad's B or Back; pages
// turn with the arrow buttons, Left/Right, A/D, the d-pad or the shoulders.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/modal_screen.h"
#include "engine/services/score_store.h"
#include "engine/services/screen_kit.h"

namespace engine::services {

// One leaderboard as the screen shows it.
struct BoardView {
    std::string title;          // e.g. "Level 3"
    std::vector<Entry> top;     // best first
    std::optional<Entry> mine;  // the signed-in player's entry, if there is one
};

// One achievement on the screen's achievements page.
struct AchievementView {
    std::string name;   // e.g. "First Finish"
    std::string takes;  // what unlocks it, e.g. "Finish any level"
    bool unlocked = false;
};

class LeaderboardScreen : public ModalScreen {
  public:
    // onClose: the player asked to close the screen (remove it from the game).
    explicit LeaderboardScreen(std::function<void()> onClose) : onClose_(std::move(onClose)) {}

    // Starts over, waiting for the boards, on the given page, for a player
    // (empty when signed out).
    void reset(int page, std::string player);
    // The boards have been read; the page is kept if it exists. The
    // achievements, when there are any, make one more page after the boards.
    void setBoards(std::vector<BoardView> boards, std::vector<AchievementView> achievements = {});
    // The boards could not be read.
    void setFailed(std::string message);

    bool loading() const { return loading_; }
    const std::string& failure() const { return failure_; }
    const std::vector<BoardView>& boards() const { return boards_; }
    const std::vector<AchievementView>& achievements() const { return achievements_; }
    // The page shown is the achievements page (after the last board).
    bool onAchievements() const {
        return page_ == static_cast<int>(boards_.size()) && !achievements_.empty();
    }
    const std::string& player() const { return player_; }
    int page() const { return page_; }
    void turn(int by);  // pages wrap around

    // Entries shown per page, the player's own entry aside.
    static constexpr size_t kRows = 10;
    // Where the buttons are, in logical pixels.
    static constexpr Rect kPanel{200, 50, 880, 620};
    static constexpr Rect kClose{1016, 58, 56, 44};
    static constexpr Rect kPrevious{220, 100, 64, 48};
    static constexpr Rect kNext{996, 100, 64, 48};

    void draw(gfx::Renderer& renderer) override;

  protected:
    std::span<const Rect> buttons() const override { return kButtons; }
    void clicked(std::size_t button) override;
    void control(const std::string& name) override;

  private:
    static constexpr std::array<Rect, 3> kButtons{kClose, kPrevious, kNext};

    void drawRow(gfx::Renderer& renderer, float y, const Entry& entry, bool own);
    void drawAchievements(gfx::Renderer& renderer);
    int pages() const { return static_cast<int>(boards_.size()) + (achievements_.empty() ? 0 : 1); }

    std::function<void()> onClose_;
    std::vector<BoardView> boards_;
    std::vector<AchievementView> achievements_;
    std::string player_;
    std::string failure_;
    int page_ = 0;
    bool loading_ = true;
};

}  // namespace engine::services
