#pragma once
// A real game, headless, for tests: its own data folder, the shipped scenes,
// helpers to press controls and step frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/boot.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/ui.h"
#include "race/race_controller.h"
#include "rider/scooter.h"
#include "save/save_record.h"

namespace testing_support {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A bare headless engine on the tests' own scene data (SCOOTER_TEST_DATA), saving into data:
// no game components registered, no scene loaded.
std::unique_ptr<engine::Game> testDataGame(const std::filesystem::path& data);

class RaceTest : public ::testing::Test {
  protected:
    // Starts the game and launches the level; runs until the level scene is active.
    void launch(int level = 1, std::uint64_t seed = 1);
    void frames(int n);
    engine::Game& game() { return *game_; }
    engine::GameObject* find(const std::string& name) { return game_->scene().find(name); }
    engine::Button* button(const std::string& name);
    Scooter* player();
    RaceController* race();
    // Presses or releases an on-screen control as a finger would, handled next frame.
    void press(const std::string& name) { game_->input().pressButton(button(name)); }
    void release(const std::string& name) { game_->input().releaseButton(button(name)); }
    void click(const std::string& name) { game_->input().clickButton(button(name)); }
    // Runs frames until the countdown says "GO" (at most 10 s).
    void untilGo();
    // Writes a save record into the test's data folder, as the menus would have.
    void store(const save::SaveRecord& record);
    // A record with these upgrade levels and nothing else.
    static save::SaveRecord upgraded(int energy, int pins, int engine, int maxspeed,
                                     int suspension);
    // Holds the accelerator from "GO" until the level end (at most maxFrames frames after
    // "GO"); the race time reported at the finish, or 0 when the scooter never got there.
    float holdToTheFinish(int maxFrames = 60 * 70);

    TempDir data_;
    std::unique_ptr<engine::Game> game_;
};

}  // namespace testing_support
