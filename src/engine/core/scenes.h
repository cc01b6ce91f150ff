#pragma once
// The build list of scenes and scene loading. A load requested during a frame
// takes effect after that frame; a background load reads and parses the file
// on a worker thread and reports its progress until it is activated.

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Game;

struct SceneEntry {
    int index;         // build index
    std::string name;  // scene name, e.g. "levels"
    std::string file;  // path relative to the asset folder (or an absolute one)
    // Empty for a scene file; else the name of the builder that makes the
    // scene from the file (a level file: "level").
    std::string builder;
};

// Makes a scene document from a source file's text; throws SceneError naming
// the file, the piece and the reason when the source is at fault.
using SceneBuilder =
    std::function<nlohmann::json(const std::string& text, const std::string& file)>;

// A background load in flight.
class AsyncLoad {
  public:
    // 0 to 0.9 while reading and parsing, 1 once the scene is active.
    float progress() const;
    bool isDone() const { return done_; }

  private:
    friend class SceneManager;
    int index_ = -1;
    std::future<nlohmann::json> parsed_;
    bool parsedReady_ = false;
    bool done_ = false;
    std::string error_;
};

class SceneManager {
  public:
    SceneManager(Game& game, std::vector<SceneEntry> build);

    // Reads data/build.json: {"format": 1, "scenes": [{"name": ..., "file": ...,
    // "build": builder (optional)}, ...]}.
    static std::vector<SceneEntry> readBuildList(const std::filesystem::path& assetFolder);

    // The builder of the scenes whose entries name `kind`.
    void setBuilder(const std::string& kind, SceneBuilder builder);
    // Adds a scene after the others in the build list (a level file opened
    // while the game runs), or points the entry of that name at another file;
    // its build index.
    int addScene(const std::string& name, const std::string& file, const std::string& builder);
    // The scene document of a source file's text as this game builds it:
    // parsed, or made by the entry's builder. Throws SceneError. The same
    // file and text as the scene built last give a copy of its document.
    nlohmann::json document(const SceneEntry& entry, const std::string& text,
                            const std::string& file) const;

    // The document of the scene built last, when it was made of this text of
    // this file by this entry's builder (a race's start digests the level it
    // has just built); null otherwise. Valid until the next load.
    const nlohmann::json* heldDocument(const SceneEntry& entry, const std::string& text,
                                       const std::string& file) const;

    int sceneCount() const { return static_cast<int>(build_.size()); }
    const std::vector<SceneEntry>& build() const { return build_; }
    const SceneEntry* entry(int index) const;
    const SceneEntry* entry(const std::string& name) const;

    // The active scene; -1 / empty before the first load.
    int activeIndex() const { return active_; }
    const std::string& activeName() const;

    // Requests a load after the current frame. An unknown scene logs and does nothing.
    void load(const std::string& name);
    void load(int index);
    // Starts a background load; the scene replaces the current one at the end
    // of the first frame after the file is parsed.
    std::shared_ptr<AsyncLoad> loadAsync(int index);
    std::shared_ptr<AsyncLoad> loadAsync(const std::string& name);

    // Requests a load, after the current frame, of a scene made in code rather
    // than read from the build list (a level the editor or a player made): it
    // is active under `name` with build index -1, and load(name) builds it
    // again from the same document (a retry after a fall). Names of the
    // build list are refused (logged, as an unknown scene is).
    void loadBuilt(const std::string& name, nlohmann::json doc);
    // Loads at once (start-up and tests): destroys the non-persistent objects, builds the scene.
    bool loadNow(int index);
    // Runs a pending load; called by the frame loop at the end of a frame.
    void processPending();
    bool hasPending() const { return pending_ >= 0 || builtPending_ || async_ != nullptr; }

    // Loads that failed so far (a scene not in the build list, a file that
    // cannot be read or is at fault), and the reason for the last one, as logged.
    int failedLoads() const { return failedLoads_; }
    // Scenes built so far, to tell a frame that ended with a fresh one.
    int activations() const { return activations_; }
    const std::string& lastLoadError() const { return lastLoadError_; }

  private:
    bool activate(int index, nlohmann::json* parsed);
    void failed(const std::string& why);

    Game& game_;
    std::vector<SceneEntry> build_;
    std::map<std::string, SceneBuilder> builders_;
    int active_ = -1;
    int pending_ = -1;
    std::shared_ptr<AsyncLoad> async_;
    // Deterministic runs finish a background load on the frame after its request.
    bool waitForAsync_ = false;
    std::string noName_;
    int failedLoads_ = 0;
    int activations_ = 0;
    std::string lastLoadError_;
    // The file and parsed document of the scene built last: a level ridden
    // again (a retry after a fall) is built from it without a new parse, as
    // long as the file still reads the same.
    struct Parsed {
        std::filesystem::path path;
        std::string builder;  // what made the document of the text
        std::string text;
        nlohmann::json doc;
    };
    Parsed last_;
    // The scene made in code last (loadBuilt), kept for a load of its name.
    struct Built {
        std::string name;
        nlohmann::json doc;
    };
    Built built_;
    bool builtPending_ = false;
    bool builtActive_ = false;
    bool activateBuilt();
};

}  // namespace engine
