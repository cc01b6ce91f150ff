#pragma once
// Watching a replay: a strip along the bottom of the screen over the replayed
// race, with pause, half, normal, double and four times speed, restart, and a
// bar to jump to any moment. A jump re-simulates the race headless from the
// level's start (backwards) or from where it stands (forwards): a game frame
// takes some 20 microseconds unseen, so a minute of race is passed in well
// under 100 ms and no snapshot of the world is needed.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/overlay.h"
#include "replay/replay_file.h"

namespace engine {
class Game;
}

namespace app {

class ReplayViewer : public engine::Overlay {
  public:
    // Speeds the viewer offers, times real time.
    static constexpr std::array<double, 4> kSpeeds = {0.5, 1, 2, 4};

    explicit ReplayViewer(engine::Game& game);
    ~ReplayViewer() override;
    ReplayViewer(const ReplayViewer&) = delete;
    ReplayViewer& operator=(const ReplayViewer&) = delete;

    // Plays r from its start with the strip shown. False and *error when the
    // game cannot play it (another level's data, no such level).
    bool open(const replay::Replay& r, std::string* error);
    bool isOpen() const { return replay_.has_value(); }
    // Closing quits the game (a replay watched from the command line) or goes
    // back to the level select (one watched from the game's own screens).
    void setQuitOnClose(bool quit) { quitOnClose_ = quit; }
    void close();

    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    // Index into kSpeeds.
    void setSpeed(int index);
    double speed() const { return kSpeeds[static_cast<std::size_t>(speed_)]; }
    // Asks for a jump to a race frame (0 to the replay's last); done by service().
    void seek(std::int64_t raceFrame);
    // Race frames run since the level's start, and the replay's length in
    // them (a finish comes in the frame after the replay's last recorded one).
    std::int64_t position() const;
    std::int64_t length() const { return replay_ ? replay_->frames + 1 : 0; }
    // Real seconds the last jump took.
    double lastSeekSeconds() const { return lastSeek_; }

    // The window's loop, between frames: game frames to run for `due` frames
    // of real time at the chosen speed (0 while paused or at the end).
    int pace(int due);
    // The window's loop, between frames: does a jump asked for. Runs frames.
    void service();
    // Hands input to the strip alone while paused (no game frame runs).
    void dispatchPaused();

    bool modal() const override { return false; }
    void draw(engine::gfx::Renderer& renderer) override;
    bool pointerDown(int id, engine::Vec2 px) override;
    bool pointerUp(int id, engine::Vec2 px) override;
    bool controlDown(const std::string& name) override;
    bool controlUp(const std::string& name) override;

  private:
    void jump(std::int64_t target);
    // Starts the replay's level again and runs frames until its first.
    bool restartLevel();

    engine::Game& game_;
    std::optional<replay::Replay> replay_;
    bool quitOnClose_ = false;
    bool paused_ = false;
    int speed_ = 1;
    double credit_ = 0;  // game frames owed at a speed below or above 1
    std::optional<std::int64_t> seekTo_;
    double lastSeek_ = 0;
    bool dragging_ = false;
};

}  // namespace app
