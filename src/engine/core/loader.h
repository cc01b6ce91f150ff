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
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
    // The components of an instance that adds no fields, children or
    // overrides to its prefab: copied from the prefab's blueprint when it has
    // one, else read from the file (and the blueprint made from them).
    void addComponents(const nlohmann::json& src, const nlohmann::json& def,
                       const std::string& prefabName, GameObject& obj, LoadContext& ctx);
    GameObject* findCreated(const std::string& name) const;

    Game& game_;
    std::vector<GameObject*> created_;
    std::unordered_map<std::string, nlohmann::json> prefabs_;
    // A prefab's components as its first plain instance read them, checked
    // and not awake. Empty (with `made` set) when one of them cannot be
    // copied or refers to another object, as such a field is bound per object.
    struct Blueprint {
        bool made = false;
        std::vector<std::unique_ptr<Component>> parts;
    };
    std::map<std::string, Blueprint> blueprints_;
    // This file's objects by name, in the order they were made.
    std::unordered_map<std::string, std::vector<GameObject*>> createdByName_;
    struct SiblingHash {
        size_t operator()(const std::pair<GameObject*, std::string>& k) const {
            return std::hash<std::string>()(k.second) ^ std::hash<GameObject*>()(k.first);
        }
    };
    std::unordered_set<std::pair<GameObject*, std::string>, SiblingHash>
        siblingNames_;  // (parent, name) taken in this file
};

// Wakes components that were created but not yet awake, in wake order, then
// enables them. Used after a scene load and when objects are created by code.
void wakeComponents(std::vector<Component*>& comps);

}  // namespace engine
