/*
 * Reads the build list and replaces the active scene on request. The load methods only note what
 * is wanted, and processPending later carries out at most one request per call; loadNow skips that
 * wait. A background load reads and parses on another thread, while the scene itself is built
 * inside processPending. Activation obtains the document first, then clears the old scene and
 * instantiates the new one. The last document is held so that reloading an unchanged file needs no
 * second parse, and load faults end in a counter, a stored message and the log.
 */
#include "engine/core/scenes.h"

#include <algorithm>
#include <fstream>

#include "engine/core/game.h"
#include "engine/core/loader.h"

namespace engine {

using nlohmann::json;

// Reports just three values: 0.5 while parsing, 0.9 once parsed, 1 when over. A load that failed
// or was displaced by a direct one also reads 1, so 1 does not prove that the scene is active.
float AsyncLoad::progress() const {
    if (done_) return 1.f;
    return parsedReady_ ? 0.9f : 0.5f;
}

// A headless game waits for the parse in processPending, so the frame in which a background load
// finishes does not depend on thread speed.
SceneManager::SceneManager(Game& game, std::vector<SceneEntry> build)
    : game_(game), build_(std::move(build)), waitForAsync_(game.options().headless) {}

// Throws SceneError at the first fault, so a caller gets a complete list or none.
std::vector<SceneEntry> SceneManager::readBuildList(const std::filesystem::path& assetFolder) {
    auto path = assetFolder / "build.json";
    auto text = Files::readAll(path);
    if (!text) throw SceneError(path.string() + ": cannot be read");
    json j = parseJson(*text, path.string());
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
        throw SceneError(path.string() + ": not a build list ({\"format\": 1, \"scenes\": [...]})");
    if (!j.contains("format") || !j["format"].is_number_integer() || j["format"] != 1)
        throw SceneError(path.string() + ": unsupported format (expected \"format\": 1)");
    std::vector<SceneEntry> out;
    for (auto& s : j["scenes"]) {
        // Every fault throws, so the entries accepted so far equal the position of this one: the
        // third scene is reported as scene 2.
        std::string at = path.string() + ": scene " + std::to_string(out.size());
        if (!s.is_object() || !s.contains("name") || !s.contains("file") ||
            !s["name"].is_string() || !s["file"].is_string())
            throw SceneError(at + " needs a name and a file");
        std::string name = s["name"].get<std::string>();
        // Scenes are loaded by name: a second of one name could never be reached.
        for (auto& e : out)
            if (e.name == name)
                throw SceneError(at + ": the name \"" + name + "\" is taken by scene " +
                                 std::to_string(e.index));
        if (name.empty()) throw SceneError(at + ": the name is empty");
        std::string builder;
        if (s.contains("build")) {
            if (!s["build"].is_string() || s["build"].get<std::string>().empty())
                throw SceneError(at + ": \"build\" names the builder of its scene");
            builder = s["build"].get<std::string>();
        }
        // The index is the position in the list, and entry(int) relies on the two staying equal.
        out.push_back({static_cast<int>(out.size()), name, s["file"].get<std::string>(), builder});
    }
    return out;
}

void SceneManager::setBuilder(const std::string& kind, SceneBuilder builder) {
    builders_[kind] = std::move(builder);
}

// A known name keeps its index and only changes its source; a new one is appended. Appending can
// move the entries in memory, so a pointer from entry() must not be kept across this call.
int SceneManager::addScene(const std::string& name, const std::string& file,
                           const std::string& builder) {
    for (auto& e : build_)
        if (e.name == name) {
            e.file = file;
            e.builder = builder;
            // The same path may now hold another source: read it afresh.
            last_ = {};
            return e.index;
        }
    build_.push_back({sceneCount(), name, file, builder});
    return build_.back().index;
}

// Takes the held document if it matches, else parses plain JSON, or runs the builder if the entry
// names one. A builder that is missing or empty throws SceneError.
json SceneManager::document(const SceneEntry& e, const std::string& text,
                            const std::string& file) const {
    if (const json* held = heldDocument(e, text, file)) return *held;
    if (e.builder.empty()) return parseJson(text, file);
    auto it = builders_.find(e.builder);
    if (it == builders_.end() || !it->second)
        throw SceneError(file + ": its scene is made by the builder \"" + e.builder +
                         "\", which this game does not have");
    return it->second(text, file);
}

const json* SceneManager::heldDocument(const SceneEntry& e, const std::string& text,
                                       const std::string& file) const {
    // Path, builder and text must all match. An empty text marks a document that came from a
    // background load, which is never matched here.
    if (last_.text.empty() || last_.builder != e.builder || last_.path.string() != file ||
        last_.text != text)
        return nullptr;
    return &last_.doc;
}

// Null for an index outside the list, so -1 can stand for no scene.
const SceneEntry* SceneManager::entry(int index) const {
    if (index < 0 || index >= sceneCount()) return nullptr;
    return &build_[static_cast<size_t>(index)];
}

const SceneEntry* SceneManager::entry(const std::string& name) const {
    for (auto& e : build_)
        if (e.name == name) return &e;
    return nullptr;
}

const std::string& SceneManager::activeName() const {
    if (builtActive_) return built_.name;
    const SceneEntry* e = entry(active_);
    return e ? e->name : noName_;
}

// load(name) looks in the build list first, so a built scene sharing a name there could not be
// reached. The document is only stored here; processPending instantiates it. Of this and the
// direct loads, the latest request wins.
void SceneManager::loadBuilt(const std::string& name, json doc) {
    if (entry(name)) {
        failed("A scene made in code cannot take the name \"" + name + "\" of the build list");
        return;
    }
    built_ = {name, std::move(doc)};
    builtPending_ = true;
    pending_ = -1;
}

// The old scene is gone before the new one is tried. After a failure neither kind of scene counts
// as active, but built_ is kept, so load with its name can try again.
bool SceneManager::activateBuilt() {
    game_.scene().clearNonPersistent();
    game_.restartStepClock();
    active_ = -1;
    builtActive_ = true;
    // The loader takes its document as it is: it works on a copy, so a retry builds the same.
    last_ = {};
    try {
        SceneLoader(game_).instantiate(built_.doc, built_.name);
    } catch (const SceneError& err) {
        builtActive_ = false;
        failed(err.what());
        return false;
    }
    ++activations_;
    return true;
}

void SceneManager::failed(const std::string& why) {
    ++failedLoads_;
    lastLoadError_ = why;
    game_.log().line(why);
}

void SceneManager::load(const std::string& name) {
    const SceneEntry* e = entry(name);
    if (!e && !built_.name.empty() && name == built_.name) {
        builtPending_ = true;
        pending_ = -1;
        return;
    }
    // An unknown name is reported and leaves any earlier pending request in place.
    if (!e) {
        failed("Scene \"" + name + "\" is not in the build list");
        return;
    }
    pending_ = e->index;
    builtPending_ = false;
}

void SceneManager::load(int index) {
    if (!entry(index)) {
        failed("Scene index " + std::to_string(index) + " is not in the build list");
        return;
    }
    pending_ = index;
    builtPending_ = false;
}

std::shared_ptr<AsyncLoad> SceneManager::loadAsync(const std::string& name) {
    const SceneEntry* e = entry(name);
    // An unknown name becomes index -1, and that is the number the error message shows.
    return loadAsync(e ? e->index : -1);
}

std::shared_ptr<AsyncLoad> SceneManager::loadAsync(int index) {
    auto op = std::make_shared<AsyncLoad>();
    op->index_ = index;
    const SceneEntry* e = entry(index);
    if (!e) {
        failed("Scene index " + std::to_string(index) + " is not in the build list");
        // The handle is returned already done, so a caller polling it does not wait forever.
        op->done_ = true;
        return op;
    }
    auto path = game_.files().asset(e->file);
    SceneBuilder build;
    if (!e->builder.empty())
        if (auto it = builders_.find(e->builder); it != builders_.end()) build = it->second;
    // The task captures copies of the path, builder and kind, so setBuilder or addScene may change
    // the manager while it runs. A future from std::async waits for its task when destroyed, so
    // dropping the last handle to an unfinished load can block.
    op->parsed_ = std::async(std::launch::async, [path, build, builder = e->builder] {
        auto text = Files::readAll(path);
        if (!text) return json();
        // With exceptions off, bad JSON gives a discarded value. Like the null returned for other
        // faults, it makes activate read the file again and report the reason.
        if (builder.empty()) return json::parse(*text, nullptr, false);
        // A fault is told when the scene is activated, which builds it again.
        if (!build) return json();
        try {
            return build(*text, path.string());
        } catch (const std::exception&) {
            return json();
        }
    });
    async_ = op;
    return op;
}

// Activates at once and leaves pending requests as they are. The caller must be at a point where
// the current objects may be freed.
bool SceneManager::loadNow(int index) {
    return activate(index, nullptr);
}

void SceneManager::processPending() {
    if (builtPending_) {
        builtPending_ = false;
        if (async_) {
            // Marks the displaced load as over, so code watching its handle stops waiting.
            async_->done_ = true;
            async_.reset();
        }
        activateBuilt();
        return;
    }
    if (pending_ >= 0) {
        int idx = pending_;
        // Cleared before activation, so a load requested while the new scene is being built stays
        // for the next call.
        pending_ = -1;
        if (async_) {  // a direct load wins over a background one
            async_->done_ = true;
            async_.reset();
        }
        activate(idx, nullptr);
        return;
    }
    if (!async_) return;
    auto& f = async_->parsed_;
    if (!async_->parsedReady_) {
        if (waitForAsync_) f.wait();
        // A zero timeout only polls, so a game that is not headless never stalls here on a slow
        // parse.
        if (f.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        async_->parsedReady_ = true;
        // Activation waits for the next frame end so the 0.9 mark is seen once.
        if (!waitForAsync_) return;
    }
    json parsed = f.get();
    // op keeps the load alive after async_ is cleared. Clearing it before activation means a
    // background load started meanwhile is not lost, and done_ is set whether or not activation
    // succeeds.
    auto op = async_;
    async_.reset();
    activate(op->index_, &parsed);
    op->done_ = true;
}

// A file that cannot be read or parsed returns before anything is cleared, so the current scene
// goes on running. Only a fault during instantiation comes after the old scene is gone.
bool SceneManager::activate(int index, json* parsed) {
    const SceneEntry* e = entry(index);
    if (!e) {
        failed("Scene index " + std::to_string(index) + " is not in the build list");
        return false;
    }
    auto path = game_.files().asset(e->file);
    if (parsed && !parsed->is_null() && !parsed->is_discarded()) {
        // A copy of a large level would cost as much as its parse.
        last_ = {path, e->builder, {}, std::move(*parsed)};
    } else {
        auto text = Files::readAll(path);
        if (!text) {
            failed(path.string() + ": cannot be read");
            return false;
        }
        // The file is read on each direct load and compared with the held text: an unchanged level
        // skips its parse, an edited one is parsed afresh.
        if (last_.path != path || last_.builder != e->builder || last_.text.empty() ||
            last_.text != *text) {
            // Emptied first, and labelled only after document succeeds, so a failed parse cannot
            // leave an old document under a new path.
            last_ = {};
            try {
                last_.doc = document(*e, *text, path.string());
            } catch (const SceneError& err) {
                failed(err.what());
                return false;
            }
            last_.path = path;
            last_.builder = e->builder;
            last_.text = std::move(*text);
        }
    }
    game_.scene().clearNonPersistent();
    game_.restartStepClock();
    active_ = index;
    builtActive_ = false;
    try {
        SceneLoader(game_).instantiate(last_.doc, path.string());
    } catch (const SceneError& err) {
        // Nothing of the file stays; the frame loop goes on.
        last_ = {};
        failed(err.what());
        return false;
    }
    ++activations_;
    return true;
}

}  // namespace engine
