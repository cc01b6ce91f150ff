/*
 * Turns a prefab instance into one plain JSON object definition. expand() follows the chain of
 * "prefab" names down to a definition that has none, copies it, and on the way back out applies
 * each level's own keys, so the outermost instance wins. Changes aimed inside a nested instance
 * are stored on that instance and left for its own expansion. The code after each ctx.fail()
 * relies on that call not returning.
 */
#include "engine/core/loader_prefab.h"

namespace engine {

using nlohmann::json;

namespace {

constexpr int kMaxDepth = 32;  // variants of variants, against cycles

// Merges per-type field values into every component of that type.
void applyFields(json& def, const json& fields, LoadContext& ctx) {
    if (!fields.is_object()) ctx.fail("\"fields\" must map component types to field values");
    if (def.contains("prefab")) {
        // Still an instance: its own "fields" carry the values down.
        json& own = def["fields"];
        if (own.is_null()) own = json::object();
        for (auto& [type, values] : fields.items()) {
            if (!values.is_object()) ctx.fail("fields of \"" + type + "\" must be an object");
            own[type].update(values);
        }
        return;
    }
    for (auto& [type, values] : fields.items()) {
        if (!values.is_object()) ctx.fail("fields of \"" + type + "\" must be an object");
        bool found = false;
        if (def.contains("components") && def["components"].is_array())
            for (auto& c : def["components"])
                if (c.is_object() && c.value("type", "") == type) {
                    // Merges one level deep, into each component of the type: {"mass": 0.5} over
                    // mass 1 and friction 0.3 gives mass 0.5 and keeps 0.3, while an array value
                    // is replaced whole.
                    c.update(values);
                    found = true;
                }
        if (!found)
            ctx.fail("\"fields\" name \"" + type + "\", which the object has no component of");
    }
}

void applyOverrides(json& def, const json& overrides, LoadContext& ctx);

// Applies an instance's (or an override's) own keys to a definition.
void applyKeys(json& def, const json& keys, LoadContext& ctx, bool allowName) {
    for (const char* key : {"name", "tag", "position", "angle", "active", "children"}) {
        if (!allowName && std::string(key) == "name") continue;
        if (keys.contains(key)) def[key] = keys[key];
    }
    if (keys.contains("fields")) applyFields(def, keys["fields"], ctx);
    // Comes after "children" has been replaced above, so the paths are looked up among the new
    // children.
    if (keys.contains("override")) applyOverrides(def, keys["override"], ctx);
}

json* childNamed(json& def, const std::string& name) {
    if (!def.contains("children") || !def["children"].is_array()) return nullptr;
    for (auto& c : def["children"])
        if (c.is_object() && c.value("name", "") == name) return &c;
    return nullptr;
}

void applyOverrides(json& def, const json& overrides, LoadContext& ctx) {
    if (!overrides.is_object()) ctx.fail("\"override\" must map child paths to changes");
    for (auto& [path, change] : overrides.items()) {
        if (!change.is_object()) ctx.fail("override \"" + path + "\" must be an object");
        if (change.contains("name"))
            ctx.fail("override \"" + path + "\" may not rename the object");
        json* at = &def;
        size_t from = 0;
        while (true) {
            size_t slash = path.find('/', from);
            std::string part =
                path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
            if (at->contains("prefab")) {
                // The rest of the path lies inside a nested instance: hand it down.
                json& nested = (*at)["override"];
                if (nested.is_null()) nested = json::object();
                // For "car/wheel" where car is an instance, the first round steps to car and sets
                // from to 4, so car's own "override" receives the key "wheel".
                nested[path.substr(from)] = change;
                at = nullptr;
                break;
            }
            json* next = childNamed(*at, part);
            if (!next) ctx.fail("override \"" + path + "\": no child object \"" + part + "\"");
            at = next;
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
        // Null means the change was handed down to a nested instance and there is nothing left to
        // apply here.
        if (at) applyKeys(*at, change, ctx, false);
    }
}

json expand(const json& instance, const PrefabSource& prefabs, LoadContext& ctx, int depth) {
    if (depth > kMaxDepth)
        ctx.fail("prefabs nested too deeply (a prefab that is a variant of itself?)");
    if (!instance["prefab"].is_string()) ctx.fail("\"prefab\" must be a name");
    const json& base = prefabs(instance["prefab"].get<std::string>());
    // A copy, so the prefab the source holds is not changed. The reference from prefabs() must
    // stay valid while deeper levels call it again, because each level reads its instance after
    // the recursion returns.
    json def = base.contains("prefab") ? expand(base, prefabs, ctx, depth + 1) : base;
    applyKeys(def, instance, ctx, true);
    return def;
}

}  // namespace

bool needsExpansion(const json& instance, const json& prefab) {
    return prefab.contains("prefab") || instance.contains("override");
}

json expandInstance(const json& instance, const PrefabSource& prefabs, LoadContext& ctx,
                    int depth) {
    return expand(instance, prefabs, ctx, depth);
}

}  // namespace engine
