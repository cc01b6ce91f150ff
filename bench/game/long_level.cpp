/*
 * Builds a temporary data folder in which level 1's road is stretched by repeating part of it. The
 * constructor does all the work: it links the shipped files, rewrites the build list, lengthens
 * the ground chain, then adds clouds and coins and writes the scene. The chain has to be finished
 * first, because coin heights and the idle rows are measured from it. The destructor deletes the
 * folder.
 */
#include "long_level.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "levels/builder.h"
#include "levels/level.h"

namespace game_bench {

namespace {

using nlohmann::json;

// Level 1's road runs flat through y = 0 at both ends of this stretch.
constexpr float kFrom = 0, kTo = 480;  // metres

json readJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return json::parse(in);
}

// The result points into `object`, so it is good only until that object's components are changed
// or moved.
json* componentOf(json& object, const std::string& type) {
    if (!object.contains("components")) return nullptr;
    for (auto& c : object["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

// Linear interpolation on the first segment that holds x: between (0, 0) and (10, 2), x = 4 gives
// t = 0.4 and height 0.8. A vertical segment yields its first point's height, and an x on no
// segment yields the last point's.
float heightAt(const std::vector<std::pair<float, float>>& path, float x) {
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        if (path[i].first <= x && x <= path[i + 1].first) {
            float dx = path[i + 1].first - path[i].first;
            float t = dx > 0 ? (x - path[i].first) / dx : 0;
            return path[i].second + (path[i + 1].second - path[i].second) * t;
        }
    return path.empty() ? 0 : path.back().second;
}

}  // namespace

LongLevel::LongLevel(LevelLayout layout) : layout_(layout) {
    const int repeats = std::max(1, layout.roadRepeats);
    namespace fs = std::filesystem;
    // Process id plus object address keeps the folders of objects alive at the same time apart.
    root_ = fs::temp_directory_path() / ("scooter-long-level-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(root_);
    assets_ = root_ / "data";
    fs::create_directories(assets_ / "scenes");
    const fs::path shipped = SCOOTER_DATA_DIR;
    // These two become real entries here, since writing through a link would change the shipped
    // data. Link targets are absolute because a relative one would be resolved from the link's own
    // folder.
    for (const auto& e : fs::directory_iterator(shipped))
        if (e.path().filename() != "scenes" && e.path().filename() != "build.json")
            fs::create_symlink(fs::absolute(e.path()), assets_ / e.path().filename());
    for (const auto& e : fs::directory_iterator(shipped / "scenes"))
        fs::create_symlink(fs::absolute(e.path()), assets_ / "scenes" / e.path().filename());
    // Level 1 is played from the scene written here rather than built from its file.
    json build = readJson(shipped / "build.json");
    for (auto& s : build["scenes"])
        if (s.value("name", "") == "level1") {
            s["file"] = "scenes/level1.json";
            s.erase("build");
        }
    std::ofstream(assets_ / "build.json") << build.dump(1);

    json level = levels::buildScene(levels::load((shipped / "levels" / "level1.json").string()),
                                    "level1.json");
    json objects = json::array();
    std::vector<json> coins, clouds;
    json* ground = nullptr;
    for (auto& o : level["objects"]) {
        std::string prefab = o.value("prefab", "");
        if (prefab == "coin")
            coins.push_back(o);
        else if (prefab == "cloud")
            clouds.push_back(o);
        else
            objects.push_back(o);
    }
    // Searched only once `objects` is filled, as push_back can move its elements. `chain` points
    // into it too, so the new points are stored before clouds and coins are appended.
    for (auto& o : objects)
        if (o.value("name", "") == "ground") ground = &o;
    json* chain = ground ? componentOf(*ground, "ChainCollider") : nullptr;
    if (!chain) throw std::runtime_error("level 1 has no ground chain");
    const float shift = kTo - kFrom;
    std::vector<std::pair<float, float>> path;
    json points = json::array();
    auto add = [&](float x, float y) {
        path.emplace_back(x, y);
        points.push_back({x, y});
    };
    for (auto& p : (*chain)["points"]) {
        float x = p[0], y = p[1];
        if (x < kTo) add(x, y);
    }
    // The half-open range keeps a seam point from being added twice. With 4 repeats, a point at x
    // = 100 also lands at 580, 1060 and 1540.
    for (int k = 1; k < repeats; ++k)
        for (auto& p : (*chain)["points"]) {
            float x = p[0], y = p[1];
            if (x >= kFrom && x < kTo) add(x + shift * static_cast<float>(k), y);
        }
    // The rest of the road moves behind the last copy: with 4 repeats, x = 480 becomes 1920.
    for (auto& p : (*chain)["points"]) {
        float x = p[0], y = p[1];
        if (x >= kTo) add(x + shift * (repeats - 1), y);
    }
    (*chain)["points"] = points;
    roadMetres_ = path.back().first - path.front().first;
    for (auto& o : objects)
        if (o.value("prefab", "") == "finish")
            o["position"][0] = o["position"][0].get<float>() + shift * (repeats - 1);
    // The clouds over every copy of the road.
    for (int k = 0; k < repeats; ++k)
        for (json c : clouds) {
            // `c` is a copy, so each pass shifts from the original position.
            c["name"] = c.value("name", "cloud") + "_" + std::to_string(k);
            c["position"][0] = c["position"][0].get<float>() + shift * static_cast<float>(k);
            objects.push_back(c);
        }
    // The coins, evenly along the road up to the finish, just above it.
    coins_ = static_cast<int>(coins.size()) * layout.coinFactor;
    const float first = 8, last = shift * repeats - 10;
    for (int i = 0; i < coins_; ++i) {
        json c = coins.empty() ? json{{"prefab", "coin"}} : coins.front();
        // Dividing by the count leaves the last coin one step short of `last`: 100 coins on 4
        // repeats run from 8 to about 1891, not 1910.
        float x = first + (last - first) * static_cast<float>(i) / static_cast<float>(coins_);
        c["name"] = "coin" + std::to_string(i + 1);
        c["position"] = {x, heightAt(path, x) + 0.85f, 0};
        objects.push_back(c);
    }
    // Idle coins out of view: 60 m under the road, in rows of 0.7 m, along its length.
    const float span = roadMetres_ > 0 ? roadMetres_ : 1;
    // At least 1, as it divides below. A 1920 m road holds 2742 a row, so the coin with i = 2742
    // starts the second row at y = -60.7.
    const int perRow = std::max(1, static_cast<int>(span / 0.7f));
    for (int i = 0; i < layout.idleCoins; ++i) {
        json c = coins.empty() ? json{{"prefab", "coin"}} : coins.front();
        c["name"] = "idlecoin" + std::to_string(i + 1);
        c["position"] = {path.front().first + 0.7f * static_cast<float>(i % perRow),
                         -60.0f - 0.7f * static_cast<float>(i / perRow), 0};
        objects.push_back(c);
    }
    level["objects"] = objects;
    std::ofstream out(assets_ / "scenes" / "level1.json");
    out << level.dump();
    if (!out) throw std::runtime_error("cannot write the long level");
}

LongLevel::~LongLevel() {
    // The error code keeps the destructor from throwing. Links are removed, not the files they
    // point to.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

}  // namespace game_bench
