#pragma once
// Prefab variants and per-instance overrides of a prefab's child objects.
//
// A prefab file may itself be an instance of another prefab (a variant):
//   {"prefab": "scooter", "name": "racer", "fields": {...}, "override": {...}}
// An instance (in a scene, or a variant) may change objects inside the prefab:
//   {"prefab": "scooter", "override": {"rider": {"active": false},
//                                      "rearwheel": {"fields": {"Body": {"mass": 0.5}}},
//                                      "car/wheel": {"position": [1, 0, 0]}}}
// Keys of an override: "tag", "active", "position", "angle", "children",
// "fields" (per component type, as on an instance) and a nested "override".
// A path names children by name, "/" between levels, and may run into a
// child that is itself a prefab instance.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/fieldio.h"

namespace engine {

using PrefabSource = std::function<const nlohmann::json&(const std::string& name)>;

// True when building `instance` needs expandInstance: its prefab is a
// variant or the instance overrides child objects.
bool needsExpansion(const nlohmann::json& instance, const nlohmann::json& prefab);

// The instance as one plain object definition (no "prefab" key left at its
// root): the prefab, its variants resolved, with the instance's keys, field
// values and child overrides applied. Faults go through ctx.fail.
nlohmann::json expandInstance(const nlohmann::json& instance, const PrefabSource& prefabs,
                              LoadContext& ctx, int depth);

}  // namespace engine
