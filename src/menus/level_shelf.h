#pragma once
// MY LEVELS, as the main menu opens it: the screen of the player's own levels
// is the game's above the menus (the level editor's), provided as a platform.

namespace menus {

class LevelShelf {
  public:
    virtual ~LevelShelf() = default;
    // Shows the list of the player's levels over the menu.
    virtual void open() = 0;
};

}  // namespace menus
