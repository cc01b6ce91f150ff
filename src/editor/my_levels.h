#pragma once
// MY LEVELS: the levels the player made or added, the level files in the data
// folder's levels/, with NEW to start one and EDIT to open one in the editor.
// Mouse or touch: tap a level, then EDIT (or NEW, BACK). Keyboard and gamepad:
// Up / Down select, Enter (A) edits, N makes a new one, Escape (B) goes back.
// It covers the game, which waits behind it.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/modal_screen.h"

namespace engine {
class Game;
}

namespace editor {

class MyLevels : public engine::ModalScreen {
  public:
    struct Hooks {
        std::function<std::filesystem::path()> folder;           // where the levels are
        std::function<std::filesystem::path()> newFile;          // a free name there for NEW
        std::function<void(const std::filesystem::path&)> edit;  // opens the editor on one
    };
    MyLevels(engine::Game& game, Hooks hooks);
    ~MyLevels() override;

    // Shows the screen with the folder's levels read afresh.
    void open();
    void close();
    bool isOpen() const { return open_; }
    // The level files listed, by name, and the selected one (an index; 0 when none).
    const std::vector<std::filesystem::path>& levels() const { return levels_; }
    std::size_t selected() const { return selected_; }
    const std::string& note() const { return note_; }
    // A line for the player under the list (a level that could not be opened).
    void tell(std::string line) { note_ = std::move(line); }

    // Lines shown at once; the list scrolls to keep the selection in view.
    static constexpr std::size_t kVisibleLines = 10;
    static constexpr engine::Rect kPanel{290, 60, 700, 600};
    static constexpr engine::Rect kNew{330, 590, 190, 52};
    static constexpr engine::Rect kEdit{545, 590, 190, 52};
    static constexpr engine::Rect kBack{760, 590, 190, 52};
    static engine::Rect line(std::size_t visible);

    void draw(engine::gfx::Renderer& renderer) override;

  protected:
    std::span<const engine::Rect> buttons() const override;
    void clicked(std::size_t button) override;
    void control(const std::string& name) override;

  private:
    void editSelected();
    void makeNew();
    std::size_t firstVisible() const;

    engine::Game& game_;
    Hooks hooks_;
    bool open_ = false;
    std::vector<std::filesystem::path> levels_;
    std::size_t selected_ = 0;
    std::string note_;
    std::array<engine::Rect, kVisibleLines + 3> rects_{};
};

}  // namespace editor
