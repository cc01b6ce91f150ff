#pragma once
// Builds scene objects from a scene file:
//   {"format": 1, "gravity": [0, -9.81], "materials": {"tyre": {"friction": 0.5}},
//    "objects": [{"name", "tag", "active", "position": [x, y, z], "angle",
//                 "components": [{"type": "Body", ...fields}], "children": [...]},
//                {"prefab": "coin", "name": ..., "position": ...}]}
// Every object, component and field is read and every reference resolved
// before anything wakes; a fault anywhere throws SceneError naming the file
// and the object, and nothing of the file is left behind.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/fieldio.h"

namespace engine {

class Game;
class GameObject;

class SceneLoader {
  public:
    explicit SceneLoader(Game& game) : game_(game) {}

    // Builds and wakes the objects of a parsed scene file. Returns the roots.
    std::vector<GameObject*> instantiate(const nlohmann::json& doc, const std::string& file);

  private:
    // `where` names the entry by its place ("objects[3]", "scooter/children[1]")
    // in messages until the object's own name is known.
    GameObject* build(const nlohmann::json& obj, GameObject* parent, LoadContext& ctx, int depth,
                      const std::string& where);
    void readComponents(const nlohmann::json& src, const nlohmann::json& def, GameObject& obj,
                        LoadContext& ctx);
    const nlohmann::json& prefab(const std::string& name, LoadContext& ctx);
    void readMaterials(const nlohmann::json& doc, LoadContext& ctx);

    Game& game_;
    std::vector<GameObject*> created_;
    std::map<std::string, nlohmann::json> prefabs_;
    std::set<std::pair<GameObject*, std::string>>
        siblingNames_;  // (parent, name) taken in this file
};

// Wakes components that were created but not yet awake, in wake order, then
// enables them. Used after a scene load and when objects are created by code.
void wakeComponents(std::vector<Component*>& comps);

}  // namespace engine
