/*
 * Turns a level file's text into a scene by parsing and then building it, and registers that step
 * with the game's scene list.
 */
#include "app/level_scenes.h"

#include "engine/core/fieldio.h"
#include "engine/core/game.h"
#include "engine/core/scenes.h"
#include "levels/builder.h"
#include "levels/level.h"

namespace app {

nlohmann::json levelScene(const std::string& text, const std::string& file) {
    try {
        return levels::buildScene(levels::parse(text, file), file);
    } catch (const levels::LevelError& e) {
        // The message is kept and only the type changes.
        throw engine::SceneError(e.what());
    }
}

void installLevelBuilder(engine::Game& game) {
    game.scenes().setBuilder(kLevelBuilder, levelScene);
}

}  // namespace app
