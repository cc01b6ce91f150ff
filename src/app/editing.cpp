#include "app/editing.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <memory>

#include "app/boot.h"
#include "app/runner.h"
#include "common/names.h"
#include "editor/editor.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "levels/builder.h"
#include "menus/my_levels.h"
#include "online/online_race.h"

namespace app {

namespace {

// What the game remembers of one editing session.
struct Session {
    bool quitOnClose = false;
    std::string under;  // the scene the editor was opened over, brought back after a ride
};

// Starts a single-player race of a level built in code, as launchSingle does a shipped one.
bool rideBuilt(engine::Game& game, const levels::Level& level, std::string* error) {
    nlohmann::json doc;
    try {
        doc = levels::buildScene(level, editor::Editor::kRideScene);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    if (OnlineRace::instance) {
        OnlineRace::instance->single = true;
        OnlineRace::instance->computers = false;
        OnlineRace::instance->resetRace();
    }
    game.scenes().loadBuilt(editor::Editor::kRideScene, std::move(doc));
    return true;
}

}  // namespace

editor::JumpReach measureJumpReach(const std::filesystem::path& assets) {
    // A long flat run-up to reach top speed, then a ramp like a level's jumps
    // (6 m rising 1.4 m) and a pit far wider than any flight, its far side deep down.
    constexpr double kRunUp = 700, kRampLength = 6, kRampRise = 1.4;
    levels::Level l;
    l.road = {{-20, 0},
              {0, 0},
              {kRunUp, 0, levels::Piece::Line},
              {kRunUp + kRampLength, kRampRise, levels::Piece::Line},
              {kRunUp + kRampLength + 0.5, kRampRise, levels::Piece::Gap},
              {kRunUp + 200, -60},
              {kRunUp + 260, -60}};
    l.finish = kRunUp + 240;
    static std::atomic<int> made{0};
    const auto data = std::filesystem::temp_directory_path() /
                      ("scooter-jump-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    editor::JumpReach reach;
    try {
        LaunchOptions o = stockSaveLaunch(data, 0);  // the stock scooter: no upgrades
        o.assets = assets;
        auto game = startGame(o);
        std::string why;
        if (!rideBuilt(*game, l, &why)) throw std::runtime_error(why);
        game->frame();
        app::ScriptAction gas{0, "press", "accelerator", 0, 0, 0};
        bool pressed = false;
        const double lip = kRunUp + kRampLength + 0.5;
        double x0 = 0, y0 = 0, t0 = 0;
        bool flying = false;
        // At most three minutes of riding: a scooter that never gets there measures nothing.
        for (int f = 0; f < 60 * 180; ++f) {
            if (!pressed) pressed = app::apply(*game, gas);
            game->frame();
            engine::GameObject* p = game->scene().findWithTag(names::kPlayerTag);
            auto* body = p ? p->get<engine::Body>() : nullptr;
            if (!body) continue;
            const engine::Vec3 at = p->position();
            const engine::Vec2 v = body->velocity();
            const double t = f / 60.0;
            if (!flying && at.x >= lip) {
                flying = true;
                x0 = at.x;
                y0 = at.y;
                t0 = t;
                reach.speedX = v.x;
                reach.speedY = v.y;
            } else if (flying && at.y <= y0) {
                reach.level = at.x - x0;
                // What the flight lost of its upward speed, a second.
                if (t > t0) reach.gravity = (reach.speedY - v.y) / (t - t0);
                break;
            }
        }
        game.reset();
    } catch (const std::exception&) {
        reach = {};
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return reach;
}

void installEditor(engine::Game& game) {
    editor::EditorHooks hooks;
    engine::Game* g = &game;
    hooks.startRide = [g](const levels::Level& l, std::string* error) {
        return rideBuilt(*g, l, error);
    };
    const std::filesystem::path assets = game.files().assetFolder();
    hooks.measureReach = [assets] { return measureJumpReach(assets); };
    hooks.endRide = [g] {
        // At the start of the next frame, outside the input being handled: the
        // ride's scene goes, the one under the editor comes back (quiet behind it).
        g->post([g] {
            auto* s = g->platform<Session>();
            // At once: behind the editor the game is suspended and runs no load it is asked for.
            const engine::SceneEntry* e = s ? g->scenes().entry(s->under) : nullptr;
            g->scenes().loadNow(e ? e->index : names::kMainMenuIndex);
            g->time().timeScale = 1;  // the results stop the clock; the screens run on it
        });
    };
    hooks.closed = [g] {
        auto* s = g->platform<Session>();
        if (s && s->quitOnClose) {
            g->requestQuit();
            return;
        }
        // Opened from MY LEVELS: back to it, on the level edited when it was saved.
        engine::GameObject* o = g->scene().findAny("mylevels");
        auto* shelf = o ? o->get<MyLevels>() : nullptr;
        auto* ed = g->platform<editor::Editor>();
        if (shelf && (!ed || !shelf->openOn(ed->file()))) shelf->open();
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
    // A test ride reloads the scene under the editor: MY LEVELS comes back with it.
    if (session->under == names::kLevelsScene) MyLevels::comeBackTo(game, file);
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

}  // namespace app
