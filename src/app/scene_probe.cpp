/*
 * Swaps the game's non-persistent objects for those a text describes, runs them, then removes what
 * is new by comparing against a set of object pointers taken beforehand.
 */
#include "app/scene_probe.h"

#include <set>

#include "engine/core/game.h"
#include "engine/core/loader.h"

namespace app {

std::string probeScene(engine::Game& game, const std::string& text, int frames,
                       engine::gfx::Renderer* renderer) {
    using nlohmann::json;
    std::set<engine::GameObject*> before;
    for (auto& o : game.scene().objects()) before.insert(o.get());
    std::string error;
    try {
        json doc = engine::parseJson(text, "probe.json");
        if (doc.is_object() && !doc.contains("objects") && !doc.contains("format"))
            doc = json{{"format", 1}, {"objects", json::array({std::move(doc)})}};
        // Cleared only after parsing, so a text that fails to parse leaves the present scene in
        // place.
        game.scene().clearNonPersistent();
        engine::SceneLoader(game).instantiate(doc, "probe.json");
        for (int i = 0; i < frames; ++i) game.frame();
        if (renderer) game.render(*renderer);
    } catch (const engine::SceneError& e) {
        // Only a SceneError becomes the returned message; another type of exception goes on to the
        // caller.
        error = e.what();
    }
    // Whatever the text made goes, so the next text meets the same game.
    for (auto& o : game.scene().objects())
        if (!o->parent() && !before.count(o.get())) game.scene().destroy(o.get());
    game.scene().flushDestroyed();
    return error;
}

}  // namespace app
