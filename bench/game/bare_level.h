#pragma once
// A loaded level's physics rebuilt straight on Box2D 2.4, as the yardstick
// for what the game spends per frame beyond the physics itself.

#include <memory>

namespace engine {
class Game;
}

namespace game_bench {

class BareLevel {
  public:
    // Copies every active body, collider and joint of the game's current
    // scene, as they stand now, into a world of its own.
    explicit BareLevel(engine::Game& game);
    ~BareLevel();
    BareLevel(const BareLevel&) = delete;
    BareLevel& operator=(const BareLevel&) = delete;

    // Engages the rear motor and the balance torque, as holding the accelerator does.
    void holdAccelerator();
    // 1/60 s on the game's fixed-step schedule (0.02 s steps): 0 or 1 steps.
    // Returns whether it stepped.
    bool frame();

    float scooterX() const;  // metres
    int bodyCount() const;
    int contactCount() const;  // broad-phase pairs

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace game_bench
