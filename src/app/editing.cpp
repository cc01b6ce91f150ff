#include "app/editing.h"

#include <memory>

#include "editor/editor.h"
#include "engine/core/game.h"

namespace app {

namespace {

// What the game remembers of one editing session.
struct Session {
    bool quitOnClose = false;
    std::string under;  // the scene the editor was opened over, brought back after a ride
};

}  // namespace

void installEditor(engine::Game& game) {
    editor::EditorHooks hooks;
    engine::Game* g = &game;
    hooks.endRide = [g] {
        // At the start of the next frame, outside the input being handled: the
        // ride's scene goes, the one under the editor comes back (quiet behind it).
        g->post([g] {
            auto* s = g->platform<Session>();
            if (s && !s->under.empty()) g->scenes().load(s->under);
        });
    };
    hooks.closed = [g] {
        if (auto* s = g->platform<Session>(); s && s->quitOnClose) g->requestQuit();
    };
    game.provide<Session>(std::make_unique<Session>());
    game.provide<editor::Editor>(std::make_unique<editor::Editor>(game, std::move(hooks)));
}

bool openEditor(engine::Game& game, const std::filesystem::path& file, bool quitOnClose,
                std::string* error) {
    auto* ed = game.platform<editor::Editor>();
    auto* session = game.platform<Session>();
    if (!ed || !session) {
        if (error) *error = "this game has no level editor";
        return false;
    }
    session->quitOnClose = quitOnClose;
    session->under = game.scenes().activeName();
    return ed->open(file, error);
}

std::filesystem::path levelsFolder(engine::Game& game) {
    return game.files().dataFolder() / "levels";
}

std::filesystem::path levelFilePath(engine::Game& game, const std::string& name) {
    std::filesystem::path p(name);
    if (p.has_parent_path()) return p;
    if (!p.has_extension()) p += ".json";
    return levelsFolder(game) / p;
}

std::filesystem::path newLevelFile(engine::Game& game) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        auto p = levelsFolder(game) / ("level-" + std::to_string(n) + ".json");
        if (!std::filesystem::exists(p, ec)) return p;
    }
}

}  // namespace app
