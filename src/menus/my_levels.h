#pragma once
// MY LEVELS on the level select: the levels in the data folder's levels/ (the player's own and
// the ones they copied in or downloaded), each with its best time and medal from the
// game-services store, five a page; and the game server's shared levels, newest, most played or
// by name, any of them downloaded into levels/ with its author's time for its medals.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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
    // Rides a level file (a level that is not one of the twenty); false with the reason when it
    // cannot. Given by whoever makes the game ride level files; without one a pick says so.
    using Ride = std::function<bool(engine::Game&, const std::filesystem::path&, std::string*)>;
    // The game's own (a platform of it: several games in one process each keep theirs).
    struct Rider {
        Ride ride;
    };
    static void setRide(engine::Game& game, Ride ride);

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

    void start() override;

    void open();
    void close();
    void prev();
    void next();
    void pick(int row);  // 1-based
    void browse();
    void order(engine::LevelOrder order);
    void browsePrev();
    void browseNext();
    void browseClose();
    void fetch(int row);  // 1-based

    // One level of the folder as the list shows it.
    struct Entry {
        std::filesystem::path file;
        std::string name;
        engine::LevelKey key{};
        std::string time;  // "GOLD 41.20", "41.20", "--"
    };
    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<engine::SharedLevel>& shelf() const { return shelf_; }
    // The data folder's levels/.
    std::filesystem::path folder() const;

  private:
    void scan();
    void show();
    void ask();
    void showShelf();
    void say(engine::Text* where, const std::string& text);

    std::vector<Entry> entries_;
    int page_ = 0;
    std::vector<engine::SharedLevel> shelf_;
    engine::LevelOrder order_ = engine::LevelOrder::kNewest;
    std::uint32_t shelfPage_ = 0;
    bool more_ = false;
    // Handlers of requests still out check it first: the screen may be gone by then.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

void registerMyLevelsType(engine::TypeRegistry& types);
