#pragma once
// MY LEVELS, one screen reached from the main menu and from the level select: the player's own
// levels (the data folder's levels/, made in the editor or copied in, and files opened with
// --level-file) and the ones downloaded from the game server (levels/shared/), each with its
// best time and medal from the game-services store, five a page. A pick opens the level's panel:
// its best time, medal, author's time and board on the game server, and PLAY, EDIT and PUBLISH
// (once its author has finished it). NEW opens the editor on a new level; BROWSE lists the game
// server's shared levels, newest, most played or by name, and a pick downloads one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/services.h"

namespace engine {
class Button;
class GameObject;
class Text;
class TypeRegistry;
}  // namespace engine

class MyLevels : public engine::Component {
  public:
    // Rows of a page, of either list.
    static constexpr int kRows = 5;
    // Lines of a level's board on its panel (the top three and the player's own).
    static constexpr int kBoardLines = 4;
    // Rides a level file (a level that is not one of the game's own). `authored`: the player is
    // its author (not a download), so their finish sets its author's time. False with the
    // reason when it cannot.
    using Ride = std::function<bool(engine::Game&, const std::filesystem::path&, bool authored,
                                    std::string*)>;
    // Opens the level editor on a file (a new one for NEW); false with the reason when it cannot.
    using Edit = std::function<bool(engine::Game&, const std::filesystem::path&, std::string*)>;
    // The game's own hooks (a platform of it: several games in one process each keep theirs),
    // and what the next visit of the levels scene opens on.
    struct Rider {
        Ride ride;
        Edit edit;
        bool openOnStart = false;       // the levels scene opens on MY LEVELS
        bool fromMenu = false;          // MY LEVELS was reached from the main menu: BACK goes there
        std::filesystem::path showing;  // and on this level's panel
    };
    static void setRide(engine::Game& game, Ride ride);
    static void setEditor(engine::Game& game, Edit edit);
    // MY LEVELS from the main menu: the levels scene opened on it, BACK going back to the menu.
    static void openFromMenu(engine::Game& game);
    // The next visit of the levels scene opens on MY LEVELS, on this level's panel.
    static void comeBackTo(engine::Game& game, const std::filesystem::path& file);
    // The data folder's levels/, the downloads in it, and the list of files opened with
    // --level-file (one absolute path a line).
    static std::filesystem::path folder(engine::Game& game);
    static std::filesystem::path sharedFolder(engine::Game& game);
    static std::filesystem::path addedList(engine::Game& game);
    // Remembers a level file opened from elsewhere, so MY LEVELS lists it; false with why.
    static bool remember(engine::Game& game, const std::filesystem::path& file, std::string* why);

    engine::GameObject* levelList = nullptr;  // the level select's list and BACK, hidden here
    engine::GameObject* levelBack = nullptr;
    engine::GameObject* mine = nullptr;  // the MY LEVELS panel
    std::vector<engine::GameObject*> rows;
    std::vector<engine::Text*> names, times;
    engine::Text* message = nullptr;
    engine::GameObject* browsePanel = nullptr;
    std::vector<engine::GameObject*> sharedRows;
    std::vector<engine::Text*> sharedNames, sharedInfo;
    engine::Text* browseMessage = nullptr;
    // The level's panel.
    engine::GameObject* detail = nullptr;
    engine::Text* title = nullptr;
    engine::Text* best = nullptr;
    engine::Text* medal = nullptr;
    engine::Text* author = nullptr;
    std::vector<engine::Text*> board;
    engine::Text* detailMessage = nullptr;
    engine::Button* playButton = nullptr;
    engine::Button* editButton = nullptr;
    engine::Button* publishButton = nullptr;

    void start() override;

    void open();
    void close();
    void prev();
    void next();
    void pick(int row);  // 1-based: the level's panel
    void unpick();       // back from the panel to the list
    void play();
    void edit();
    void make();  // NEW
    void publish();
    void browse();
    void order(engine::LevelOrder order);
    void browsePrev();
    void browseNext();
    void browseClose();
    void fetch(int row);  // 1-based

    // One level as the list shows it.
    struct Entry {
        std::filesystem::path file;
        std::string name;   // as listed: its title (else its file's name) in capitals
        std::string title;  // as its author wrote it: the name it is published under
        engine::LevelKey key{};
        bool level = false;       // the file is a level the game can ride
        bool downloaded = false;  // from the game server: its author is someone else
        std::optional<engine::LevelRecord> record;  // as the store keeps it; unset until read
        std::string time;                           // "GOLD 41.20", "41.20", "--", "NOT A LEVEL"
    };
    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<engine::SharedLevel>& shelf() const { return shelf_; }
    // Opens the list afresh on this level's panel (false: it is not listed, the list shows).
    bool openOn(const std::filesystem::path& file);
    // The level whose panel is open; null on the list.
    const Entry* chosen() const;

  private:
    void scan();
    void show();
    void showDetail();
    void askBoard();
    void ask();
    void showShelf();
    void say(engine::Text* where, const std::string& text);
    Rider& rider();

    std::vector<Entry> entries_;
    int page_ = 0;
    std::optional<std::size_t> chosen_;
    std::vector<engine::SharedLevel> shelf_;
    engine::LevelOrder order_ = engine::LevelOrder::kNewest;
    std::uint32_t shelfPage_ = 0;
    bool more_ = false;
    // Handlers of requests still out check it first: the screen may be gone by then.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

void registerMyLevelsType(engine::TypeRegistry& types);
