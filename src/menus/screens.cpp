/*
 * Small screens that wait out a timer, follow a background load or answer a button, then move to
 * another scene. Their loading flags live in the components and keep a load from being asked for
 * twice.
 */
#include "menus/screens.h"

#include <filesystem>

#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"
#include "engine/platform/desktop.h"

namespace {
// Adds the frame's game time to timer; true on the frame it first reaches limit.
bool waitedOut(engine::Game& game, float& timer, float limit, bool& done) {
    // Once done, no later frame reports true again, so the load is requested once even if updates
    // continue.
    if (done) return false;
    timer += game.time().deltaTime;
    done = timer >= limit;
    return done;
}
}  // namespace

void SplashScreen::update() {
    if (waitedOut(game(), timer, 4.0f, loading_)) game().scenes().load(names::kStartScene);
}

void LoadingScreen::start() {
    if (loadOnOpen) beginLoad();
}

void LoadingScreen::beginLoad() {
    if (running_) return;
    running_ = true;
    // A finished handle from an earlier load would end this one at once; without it, followLoad()
    // asks for a new load.
    async.reset();
    followLoad();
}

void LoadingScreen::followLoad() {
    if (!async) async = game().scenes().loadAsync(names::kStartScene);
    // No handle at all counts as ended, which lets beginLoad() be tried again.
    if (!async || async->isDone()) {
        running_ = false;
        return;
    }
    if (loadingBar) loadingBar->value = async->progress();
}

void LoadingScreen::update() {
    if (running_) followLoad();
}

std::string CreditsScreen::address() const {
    if (privacyUrl.find("://") != std::string::npos) return privacyUrl;
    std::filesystem::path page = game().files().asset(privacyUrl);
    std::error_code ec;
    auto absolute = std::filesystem::absolute(page, ec);
    return "file://" + (ec ? page : absolute).lexically_normal().string();
}

void CreditsScreen::back() {
    game().scenes().load(names::kMainMenuIndex);
}

void CreditsScreen::privacypolicy() {
    auto* desktop = game().platform<engine::Desktop>();
    const std::string url = address();
    if (!desktop || !desktop->openUrl(url))
        game().log().line("creditcontroller: could not open " + url);
}

void GameOverScreen::start() {
    // The timer counts scaled time, so a scale left at 0 would hold this screen forever.
    game().time().timeScale = 1;
    timer = 0;
}

void GameOverScreen::update() {
    if (waitedOut(game(), timer, 2.4f, loading_)) game().scenes().load(names::kMainMenuIndex);
}

void KeepAcrossScenes::awake() {
    object().keepOnLoad();
}

void registerScreenTypes(engine::TypeRegistry& types) {
    types.add<SplashScreen>("logocontroller").field("timer", &SplashScreen::timer);
    types.add<LoadingScreen>("loading")
        .field("loadingBar", &LoadingScreen::loadingBar)
        .field("onstart", &LoadingScreen::loadOnOpen)
        .op("ClickAsync", &LoadingScreen::beginLoad);
    types.add<CreditsScreen>("creditcontroller")
        .field("privacyurl", &CreditsScreen::privacyUrl)
        .op("back", &CreditsScreen::back)
        .op("privacypolicy", &CreditsScreen::privacypolicy);
    types.add<GameOverScreen>("gameovermaestro").field("timer", &GameOverScreen::timer);
    types.add<KeepAcrossScenes>("dntdestroy");
}
