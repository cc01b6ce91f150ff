#pragma once
// The small screens: the splash, the loading screen, the credits, the game
// over screen, and the marker that keeps an object across scene loads.

#include <memory>
#include <string>

#include "engine/core/component.h"

namespace engine {
class AsyncLoad;
class Slider;
class TypeRegistry;
}  // namespace engine

// The splash: after 4 s of game time, loads "Start".
class SplashScreen : public engine::Component {
  public:
    float timer = 0;  // seconds since the splash started
    void start() override { timer = 0; }
    void update() override;

  private:
    bool loading_ = false;
};

// Loads "Start" in the background and shows its progress on a bar.
class LoadingScreen : public engine::Component {
  public:
    engine::Slider* loadingBar = nullptr;
    std::shared_ptr<engine::AsyncLoad> async;
    bool loadOnOpen =
        true;  // begin the load as the screen opens (else a control calls "ClickAsync")
    void start() override;
    void update() override;
    void beginLoad();

  private:
    void followLoad();
    bool running_ = false;
};

// Back to the main menu, and the privacy policy in the player's browser.
class CreditsScreen : public engine::Component {
  public:
    // The privacy page's address (a build setting); a relative file path
    // names a page shipped in the game's data folder.
    std::string privacyUrl = SCOOTER_PRIVACY_URL;
    void back();
    void privacypolicy();
    // The address handed to the opener: file:// and the absolute path for a shipped page.
    std::string address() const;
};

// The game-over screen: after 2.4 s, back to the main menu.
class GameOverScreen : public engine::Component {
  public:
    float timer = 0;  // seconds since the screen started
    void start() override;
    void update() override;

  private:
    bool loading_ = false;
};

// Keeps its object across scene loads (no guard against copies).
class KeepAcrossScenes : public engine::Component {
  public:
    void awake() override;
};

void registerScreenTypes(engine::TypeRegistry& types);
