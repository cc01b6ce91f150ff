#include "engine/core/game.h"

#include <algorithm>

#include "engine/core/audio_source.h"
#include "engine/core/drawables.h"
#include "engine/core/physics_components.h"
#include "engine/core/ui.h"
#include "engine/physics/world.h"
#include "engine/sound/sound.h"

namespace engine {

namespace {
constexpr int kMaxStepsPerFrame = 8;  // catch-up cap: a long frame simulates at most 0.16 s
constexpr float kFrameSeconds = 1.0f / 60.0f;  // real seconds of a game frame

Folders foldersFor(const GameOptions& o, std::string* note) {
    return o.dataFolder.empty() ? Folders::xdgFor(o.gameName, note) : Folders::single(o.dataFolder);
}
}  // namespace

Game::Game(GameOptions options, std::unique_ptr<sound::SoundSystem> sound)
    : options_(std::move(options)),
      files_(foldersFor(options_, &folderNote_), options_.assetFolder),
      random_(options_.seed),
      sound_(std::move(sound)),
      physics_(std::make_unique<physics::World>(Vec2{0, -9.81f})),
      scene_(std::make_unique<Scene>(*this)) {
    // Older games kept everything in the data folder; the log moves before this
    // run's log starts, so it is kept as the previous run's.
    const std::vector<std::string> moved = files_.moveOldFiles();
    log_.setEcho(options_.logToStderr);
    log_.openRun(files_.logFile());
    if (!folderNote_.empty()) log_.line(folderNote_);
    for (const auto& line : moved) log_.line(line);
    if (!sound_) sound_ = sound::makeSilentSoundSystem();
    registerPhysicsTypes(types_);
    registerDrawableTypes(types_);
    registerUiTypes(types_);
    registerAudioSourceType(types_);
    std::vector<SceneEntry> build;
    if (!options_.assetFolder.empty()) build = SceneManager::readBuildList(options_.assetFolder);
    scenes_ = std::make_unique<SceneManager>(*this, std::move(build));
}

Game::~Game() {
    // Objects go first: their destroy callbacks still reach the physics and sound.
    scene_->clearAll();
    scene_.reset();
}

const sound::Clip* Game::clip(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second.get();
}

void Game::addClip(std::unique_ptr<sound::Clip> clip) {
    std::string name = clip->name;
    clips_[name] = std::move(clip);
}

physics::Material* Game::material(const std::string& name) {
    auto& m = materials_[name];
    if (!m) m = std::make_unique<physics::Material>(0.4f, 0.f);
    return m.get();
}

physics::Material* Game::findMaterial(const std::string& name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second.get();
}

void Game::runPosted() {
    // Handlers may post more; those run next frame.
    auto batch = std::move(posted_);
    posted_.clear();
    for (auto& fn : batch) fn();
}

void Game::addOverlay(Overlay* o) {
    if (std::find(overlays_.begin(), overlays_.end(), o) == overlays_.end()) overlays_.push_back(o);
}

void Game::removeOverlay(Overlay* o) {
    overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), o), overlays_.end());
}

bool Game::suspended() const {
    for (auto* o : overlays_)
        if (o->modal()) return true;
    return false;
}

void Game::runStarts() {
    // Components created during a start are started in the same pass; the
    // inactive ones wait for a later frame.
    auto& pending = scene_->unstarted();
    size_t kept = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
        Component* c = pending[i];
        if (c->started_ || c->dead_) continue;
        if (!c->isActive()) {
            pending[kept++] = c;
            continue;
        }
        c->started_ = true;
        c->start();
    }
    pending.resize(kept);
}

void Game::syncBodies() {
    const uint64_t step = time_.fixedStepCount + 1;  // the step just run
    for (Component* c : scene_->bodies()) {
        if (c->dead_) continue;
        // A body out of the world (a far cloud's) has nothing to pull: the
        // cheap test first, as a long level holds hundreds of them.
        auto* b = static_cast<Body*>(c);
        if (b->handle() && b->isActive()) b->pullIfMoving(step);
    }
}

void Game::dispatchTriggers() {
    // Swapping buffers with the world keeps both allocations alive across steps.
    physics_->takeTriggerEvents(triggerEvents_);
    for (const auto& ev : triggerEvents_) {
        auto* ca = static_cast<Collider*>(ev.a->user());
        auto* cb = static_cast<Collider*>(ev.b->user());
        if (!ca || !cb) continue;
        auto deliver = [&ev](Collider* self, Collider* other) {
            GameObject& obj = self->object();
            if (obj.destroyed()) return;
            // Components may deactivate objects from a callback: check each time.
            for (size_t i = 0; i < obj.components().size(); ++i) {
                Component* comp = obj.components()[i].get();
                if (!comp->isActive()) continue;
                switch (ev.kind) {
                    case physics::TriggerEvent::Kind::Enter:
                        comp->onTriggerEnter(*other);
                        break;
                    case physics::TriggerEvent::Kind::Stay:
                        comp->onTriggerStay(*other);
                        break;
                    case physics::TriggerEvent::Kind::Leave:
                        comp->onTriggerExit(*other);
                        break;
                }
            }
        };
        deliver(ca, cb);
        deliver(cb, ca);
    }
}

void Game::runFixedSteps() {
    accumulator_ += time_.deltaTime;
    int steps = 0;
    while (accumulator_ >= time_.fixedDeltaTime && steps < kMaxStepsPerFrame) {
        auto& comps = scene_->fixedUpdating();
        for (size_t i = 0; i < comps.size(); ++i)
            if (comps[i]->started_ && comps[i]->isActive()) comps[i]->fixedUpdate();
        physics_->step(time_.fixedDeltaTime);
        syncBodies();
        dispatchTriggers();
        accumulator_ -= time_.fixedDeltaTime;
        ++steps;
        ++time_.fixedStepCount;
    }
    if (steps == kMaxStepsPerFrame && accumulator_ >= time_.fixedDeltaTime) accumulator_ = 0;
}

void Game::markDrawPoint() {
    drawFrom_ = drawTo_;
    drawTo_ = static_cast<double>(time_.fixedStepCount) + accumulator_ / time_.fixedDeltaTime;
}

void Game::prepareDraw(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    // One step behind the game's time: the last two physics states always
    // bracket it, as a game frame runs at most one step (1/60 s < 0.02 s).
    double at = drawFrom_ + (drawTo_ - drawFrom_) * fraction - 1;
    for (Component* c : scene_->bodies()) {
        if (c->dead_) continue;
        static_cast<Body*>(c)->placeDrawn(at);
    }
}

void Game::frame() {
    const float real = kFrameSeconds;
    time_.unscaledDeltaTime = real;
    time_.deltaTime = real * time_.timeScale;

    runPosted();
    input_.dispatch(overlays_);
    // An overlay may close itself (or open another) while updating: walk a copy,
    // skipping any that went away.
    overlayPass_ = overlays_;
    for (Overlay* o : overlayPass_)
        if (std::find(overlays_.begin(), overlays_.end(), o) != overlays_.end()) o->update(real);
    if (suspended()) {
        // Behind a full-screen overlay the game does not run at all.
        sound_->update(real);
        time_.unscaledTime += real;
        markDrawPoint();
        return;
    }
    runStarts();
    runFixedSteps();
    // Only types with their own entry points: start() and update() of the
    // others do nothing, and runStarts marks them started next frame.
    // A component woken from its rest during the pass goes back into the list
    // at its place; one placed before the current entry moves it on by one.
    auto& comps = scene_->updating();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i];
        if (c->resting_ || !c->isActive()) continue;
        if (!c->started_) {  // activated during this frame
            c->started_ = true;
            c->start();
        }
        c->update();
        while (i + 1 < comps.size() && comps[i] != c) ++i;
    }
    scene_->settleRests();
    sound_->update(real);
    scene_->flushDestroyed();
    const int built = scenes_->activations();
    scenes_->processPending();
    time_.time += time_.deltaTime;
    time_.unscaledTime += real;
    ++time_.frameCount;
    // A scene built at this frame's end is drawn as its start() leaves it
    // (racers hidden, panels closed), never as its file lists it; start()
    // sees the time of the frame it would otherwise have run at.
    if (scenes_->activations() != built) runStarts();
    input_.settleFocus();
    markDrawPoint();
}

}  // namespace engine
