#pragma once
// One running game: its services, its objects and its frame loop. Nothing here
// is global, so a process may run several games one after another (tests) and
// tear each down completely.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/overlay.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/scenes.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/physics/trigger_event.h"

namespace engine {

namespace physics {
class World;
class Material;
}  // namespace physics
namespace sound {
class SoundSystem;
struct Clip;
}  // namespace sound
namespace gfx {
class Renderer;
}

struct GameOptions {
    std::string gameName = "ScooterRush";  // folder name under the data home, window title
    std::filesystem::path assetFolder;     // the shipped data/ folder
    std::filesystem::path dataFolder;      // empty: the XDG base directories; else all files here
    bool headless = false;                 // fixed frame time, no window, no sound device
    uint64_t seed = 1;                     // random seed
    bool logToStderr = true;               // echo log lines to stderr
    int screenWidth = 1280;                // logical screen size, pixels
    int screenHeight = 720;
};

class Game {
  public:
    // Takes the sound system to use (silent, offline or device).
    Game(GameOptions options, std::unique_ptr<sound::SoundSystem> sound);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    const GameOptions& options() const { return options_; }
    TypeRegistry& types() { return types_; }
    Scene& scene() { return *scene_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    physics::World& physics() { return *physics_; }
    // A newly loaded scene starts its physics steps in step with its first frame, as on a
    // fresh start: a level replays the same from the same inputs after any earlier scene.
    void restartStepClock() { accumulator_ = 0; }
    // Game seconds the physics state stands behind the game's time: the part of the frames run
    // that no physics step has simulated yet (below one fixed step).
    double stepLag() const { return accumulator_; }
    sound::SoundSystem& sound() { return *sound_; }
    Files& files() { return files_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    SceneManager& scenes() { return *scenes_; }
    GameServices& services() { return *services_; }
    // Platform layers (ads, ...) by their interface type; null if none was provided.
    template <class T>
    void provide(std::unique_ptr<T> p) {
        platforms_[std::type_index(typeid(T))] =
            std::shared_ptr<void>(p.release(), [](void* q) { delete static_cast<T*>(q); });
    }
    template <class T>
    T* platform() const {
        auto it = platforms_.find(std::type_index(typeid(T)));
        return it == platforms_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    void setServices(std::unique_ptr<GameServices> s) { services_ = std::move(s); }

    // Screen size in pixels (the logical resolution the UI is laid out in).
    int screenWidth() const { return options_.screenWidth; }
    int screenHeight() const { return options_.screenHeight; }

    // Audio clips by name; null if unknown.
    const sound::Clip* clip(const std::string& name) const;
    void addClip(std::unique_ptr<sound::Clip> clip);
    // A shared physics material of the loaded scenes, created on first use.
    physics::Material* material(const std::string& name);
    physics::Material* findMaterial(const std::string& name) const;

    // Runs one game frame, 1/60 s of real time (scaled by the time scale),
    // headless or in a window: a window runs them at that rate of real time
    // (see FrameScheduler) and draws in between.
    void frame();
    // Draws the scene `fraction` (0 to 1) of the way from the previous game
    // frame to the last one. Bodies are drawn between their physics states,
    // one physics step behind the game, so the picture moves smoothly however
    // the drawn frames fall between physics steps.
    void render(gfx::Renderer& renderer, double fraction = 1);
    // Sets the drawn pose of every body for a drawing at `fraction`; render()
    // calls it first.
    void prepareDraw(double fraction);
    // Drops every texture the scene keeps in a renderer; call before destroying it.
    void releaseRenderer();

    // Runs fn on the frame thread at the start of the next frame, before input:
    // how platforms deliver their completion handlers and notifications.
    void post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

    // Overlays drawn over the game, last added on top; not owned.
    void addOverlay(Overlay* o);
    void removeOverlay(Overlay* o);
    const std::vector<Overlay*>& overlays() const { return overlays_; }
    // True while a modal overlay suspends the game.
    bool suspended() const;

    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }

  private:
    void runPosted();
    void runStarts();
    void runFixedSteps();
    void dispatchTriggers();
    void syncBodies();
    void markDrawPoint();

    GameOptions options_;
    std::string folderNote_;  // where the files went when HOME was not set
    Files files_;             // before the log: it makes the folder the log file lives in
    Log log_;
    Random random_;
    Time time_;
    TypeRegistry types_;
    std::unique_ptr<sound::SoundSystem> sound_;
    // Before the platforms, so that they outlive them: a platform that is an
    // overlay takes itself off the list as it goes.
    std::vector<Overlay*> overlays_;
    std::vector<Overlay*> overlayPass_;  // the overlays being updated this frame
    std::map<std::type_index, std::shared_ptr<void>>
        platforms_;  // outlive the objects that use them
    std::unique_ptr<physics::World> physics_;
    std::map<std::string, std::unique_ptr<physics::Material>> materials_;
    std::map<std::string, std::unique_ptr<sound::Clip>> clips_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<GameServices> services_ =
        std::make_unique<OfflineServices>([this](FrameTask f) { post(std::move(f)); });
    Input input_;
    std::vector<std::function<void()>> posted_;
    std::vector<physics::TriggerEvent> triggerEvents_;  // the step's events, reused
    double accumulator_ = 0;                            // game seconds not yet simulated
    // Game time at the end of the previous and of the last game frame, in
    // physics steps (steps run plus the part of a step owed).
    double drawFrom_ = 0, drawTo_ = 0;
    bool quit_ = false;
};

}  // namespace engine
