#pragma once
// The time against the ghost at each checkpoint and at the finish: "-0.84"
// in green when ahead, "+1.20" in red when behind, under the race clock for
// three seconds; at the finish, every split of the race beside the results.

#include "engine/core/overlay.h"

namespace engine {
class Game;
}

namespace app {

class SplitBoard : public engine::Overlay {
  public:
    // Race frames a split stays shown under the clock.
    static constexpr int kShownFrames = 180;

    explicit SplitBoard(engine::Game& game);
    ~SplitBoard() override;
    SplitBoard(const SplitBoard&) = delete;
    SplitBoard& operator=(const SplitBoard&) = delete;

    bool modal() const override { return false; }
    void draw(engine::gfx::Renderer& renderer) override;

  private:
    engine::Game& game_;
};

}  // namespace app
