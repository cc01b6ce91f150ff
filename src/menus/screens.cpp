#include "menus/screens.h"

#include <filesystem>

#include "common/names.h"
#include "engine/core/desktop.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"

namespace {
// Adds the frame's game time to timer; true on the frame it first reaches limit.
bool waitedOut(engine::Game& game, float& timer, float limit, bool& done) {
    if (done) return false;
    timer += game.time().deltaTime;
    done = timer >= limit;
    return done;
}
}  // namespace

void logocontroller::update() {
    if (waitedOut(game(), timer, 4.0f, loading_)) game().scenes().load(names::kStartScene);
}

void loading::start() {
    if (onstart) ClickAsync();
}

void loading::ClickAsync() {
    if (running_) return;
    running_ = true;
    async.reset();
    LoadLevelWithBar();
}

void loading::LoadLevelWithBar() {
    if (!async) async = game().scenes().loadAsync(names::kStartScene);
    if (!async || async->isDone()) {
        running_ = false;
        return;
    }
    if (loadingBar) loadingBar->value = async->progress();
}

void loading::update() {
    if (running_) LoadLevelWithBar();
}

std::string creditcontroller::address() const {
    if (privacyurl.find("://") != std::string::npos) return privacyurl;
    std::filesystem::path page = game().files().asset(privacyurl);
    std::error_code ec;
    auto absolute = std::filesystem::absolute(page, ec);
    return "file://" + (ec ? page : absolute).lexically_normal().string();
}

void creditcontroller::back() {
    game().scenes().load(names::kMainMenuIndex);
}

void creditcontroller::privacypolicy() {
    auto* desktop = game().platform<engine::Desktop>();
    const std::string url = address();
    if (!desktop || !desktop->openUrl(url))
        game().log().line("creditcontroller: could not open " + url);
}

void gameovermaestro::start() {
    game().time().timeScale = 1;
    timer = 0;
}

void gameovermaestro::update() {
    if (waitedOut(game(), timer, 2.4f, loading_)) game().scenes().load(names::kMainMenuIndex);
}

void dntdestroy::awake() {
    object().keepOnLoad();
}

void registerScreenTypes(engine::TypeRegistry& types) {
    types.add<logocontroller>("logocontroller").field("timer", &logocontroller::timer);
    types.add<loading>("loading")
        .field("loadingBar", &loading::loadingBar)
        .field("onstart", &loading::onstart)
        .op("ClickAsync", &loading::ClickAsync);
    types.add<creditcontroller>("creditcontroller")
        .field("privacyurl", &creditcontroller::privacyurl)
        .op("back", &creditcontroller::back)
        .op("privacypolicy", &creditcontroller::privacypolicy);
    types.add<gameovermaestro>("gameovermaestro").field("timer", &gameovermaestro::timer);
    types.add<dntdestroy>("dntdestroy");
}
