/*
 * Turns parsed scene JSON into live objects in two stages: everything is built asleep, then the
 * new components are woken together. instantiate drives it: build makes one object and recurses
 * into its children, falling back on a cached prefab for missing keys and filling components from
 * JSON or from a prefab's blueprint. One LoadContext travels through the calls, and its objectName
 * and fieldName must follow the entry being read, since error messages use them. References wait
 * in ctx.deferred until the whole tree exists, and ctx.rebind runs after waking.
 */
#include "engine/core/loader.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game.h"
#include "engine/core/loader_prefab.h"
#include "engine/physics/world.h"

namespace engine {

using nlohmann::json;

namespace {
// Scene entries start at depth 0; a child, or the expansion of a prefab instance, adds 1. Depth 33
// is the first one refused.
constexpr int kMaxDepth = 32;  // nesting of children and prefabs, against cycles

// The keys an object entry may carry; anything else is a typo that would be lost.
bool knownObjectKey(const std::string& k) {
    static const char* const kKeys[] = {"name",       "tag",      "active", "position", "angle",
                                        "components", "children", "prefab", "fields",   "override"};
    return std::find(std::begin(kKeys), std::end(kKeys), k) != std::end(kKeys);
}

// An instance that only places, names, tags or switches its prefab's object.
bool plainInstance(const json& src, const json& def) {
    // Even an empty "children" list in the prefab disqualifies it; its components are then read
    // from JSON for each instance.
    if (def.contains("children")) return false;
    // The accepted keys change the object and not its components, so copied components stay right.
    // {"prefab": "coin", "tag": "gold"} qualifies; with "fields" added it does not.
    for (auto& [key, value] : src.items())
        if (key != "prefab" && key != "name" && key != "position" && key != "angle" &&
            key != "tag" && key != "active")
            return false;
    return true;
}
}  // namespace

// Returns a reference into prefabs_. build holds it while nested builds load more prefabs, which
// works because an unordered_map does not move its elements when it grows; a vector here would
// leave it dangling. A missing or malformed file throws before anything is cached.
const json& SceneLoader::prefab(const std::string& name, LoadContext& ctx) {
    auto it = prefabs_.find(name);
    if (it != prefabs_.end()) return it->second;
    // The name becomes part of a path: "coin" gives prefabs/coin.json, while "sub/coin" and
    // ".coin" are refused before the disk is touched.
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name[0] == '.')
        ctx.fail("\"" + name + "\" is not a prefab name");
    auto path = game_.files().asset("prefabs/" + name + ".json");
    auto text = Files::readAll(path);
    if (!text) ctx.fail("prefab \"" + name + "\" not found (" + path.string() + ")");
    json j;
    try {
        j = parseJson(*text, path.string());
    } catch (const SceneError& e) {
        // Failing through ctx adds the scene object that asked for the prefab to the fault found
        // inside the prefab file.
        ctx.fail(std::string("prefab \"") + name + "\": " + e.what());
    }
    if (!j.is_object())
        ctx.fail("prefab \"" + name + "\" is not a JSON object (" + path.string() + ")");
    return prefabs_[name] = std::move(j);
}

void SceneLoader::readMaterials(const json& doc, LoadContext& ctx) {
    if (!doc.contains("materials")) return;
    const json& mats = doc["materials"];
    ctx.fieldName = "materials";
    if (!mats.is_object()) ctx.fail("\"materials\" must map names to {friction, bounciness}");
    for (auto& [name, m] : mats.items()) {
        ctx.objectName = "materials/" + name;
        ctx.fieldName.clear();
        // Values for keys the material leaves out: {"bounciness": 0.2} ends with friction 0.4.
        // They are declared inside the loop so that one material's numbers do not carry over to
        // the next.
        float friction = 0.4f, bounce = 0;
        if (!m.is_object()) ctx.fail("expected {friction, bounciness}");
        for (auto& [key, value] : m.items()) {
            ctx.fieldName = key;
            if (key == "friction") {
                readField(friction, value, ctx);
                checkRange(friction, {0, 1e3}, ctx);
            } else if (key == "bounciness") {
                readField(bounce, value, ctx);
                checkRange(bounce, {0, 1e2}, ctx);
            } else {
                ctx.fail("a material has only \"friction\" and \"bounciness\"");
            }
        }
        auto* mat = game_.material(name);
        mat->setFriction(friction);
        mat->setBounciness(bounce);
    }
    ctx.objectName = "(scene)";
    ctx.fieldName.clear();
}

// def supplies the component list and src is the entry being built. Without a prefab both must be
// the very same json object, because the address comparison below is what tells a prefab instance
// from a plain object.
void SceneLoader::readComponents(const json& src, const json& def, GameObject& obj,
                                 LoadContext& ctx) {
    const json* comps = def.contains("components") ? &def["components"] : nullptr;
    // Per-instance field values of a prefab instance, by component type.
    const json* extra = nullptr;
    if (src.contains("fields")) {
        ctx.fieldName = "fields";
        if (&def == &src)
            ctx.fail(
                "\"fields\" sets fields of a prefab's components; this object is no prefab "
                "instance");
        extra = &src["fields"];
        if (!extra->is_object()) ctx.fail("\"fields\" must map component types to their fields");
        // The loop over components looks up only the types it meets, so a mistyped type name here
        // would be dropped silently without this test.
        for (auto& [typeName, values] : extra->items()) {
            bool present = false;
            if (comps && comps->is_array())
                for (auto& cj : *comps)
                    if (cj.is_object() && cj.contains("type") && cj["type"] == typeName)
                        present = true;
            if (!present) ctx.fail("the prefab has no \"" + typeName + "\" component");
        }
    }
    ctx.fieldName.clear();
    if (!comps) return;
    if (!comps->is_array()) ctx.fail("\"components\" must be a list");
    // Remembers what was added so that the checks can run once the last component exists; run
    // inside the loop, they would miss components listed later.
    std::vector<std::pair<Component*, const TypeInfo*>> made;
    for (auto& cj : *comps) {
        ctx.fieldName.clear();
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
            ctx.fail("a component needs a \"type\"");
        std::string typeName = cj["type"].get<std::string>();
        const TypeInfo* type = game_.types().find(typeName);
        if (!type) ctx.fail("unknown component type \"" + typeName + "\"");
        Component* c = obj.addComponent(type->create(), *type);
        made.emplace_back(c, type);
        const json* own = extra && extra->contains(typeName) ? &(*extra)[typeName] : nullptr;
        // The prefab's values go in first and the instance's second, so the instance wins:
        // "speed": 2 in the prefab and 5 in "fields" ends at 5. own is null when the instance sets
        // nothing for this type; if the prefab lists a type twice, both components get the
        // instance's values.
        for (const json* fields : {&cj, own}) {
            if (!fields) continue;
            ctx.fieldName = "fields." + typeName;
            if (!fields->is_object()) ctx.fail("fields of \"" + typeName + "\" must be an object");
            for (auto& [key, value] : fields->items()) {
                if (key == "type" || key == "enabled") continue;
                ctx.fieldName = typeName + "." + key;
                const FieldInfo* f = type->field(key);
                if (!f) ctx.fail("\"" + typeName + "\" has no field \"" + key + "\"");
                f->read(*c, value, ctx);
            }
        }
        if (cj.contains("enabled")) {
            // The component's own switch is set before it wakes, silently.
            ctx.fieldName = typeName + ".enabled";
            bool on = true;
            readField(on, cj["enabled"], ctx);
            c->setEnabled(on);
        }
    }
    // Checks that look at several fields, or at the object's other components.
    for (auto& [c, type] : made) {
        ctx.fieldName = type->name;
        for (auto& check : type->checks) check(*c, ctx);
    }
    ctx.fieldName.clear();
}

// The first plain instance of a prefab is read from JSON and, where possible, copied into
// print.parts. Later instances are copied from those parts and skip the field reading and checks
// that the first one passed. A prefab whose parts stayed empty is read anew each time.
void SceneLoader::addComponents(const json& src, const json& def, const std::string& prefabName,
                                GameObject& obj, LoadContext& ctx) {
    Blueprint& print = blueprints_[prefabName];
    if (print.made && !print.parts.empty()) {
        for (auto& part : print.parts) obj.addComponent(part->type().copy(*part), part->type());
        return;
    }
    // A field that refers to another object adds work to one of these lists, so a size that
    // differs after reading shows that the prefab cannot serve as a blueprint.
    size_t deferred = ctx.deferred.size(), rebind = ctx.rebind.size();
    readComponents(src, def, obj, ctx);
    if (print.made) return;
    // Set before the tests below, so a prefab that fails them is not tried again with each
    // instance.
    print.made = true;
    if (ctx.deferred.size() != deferred || ctx.rebind.size() != rebind) return;
    // The whole object is tested before the first copy, so parts ends up complete or empty. A
    // half-filled blueprint would give later instances fewer components.
    for (auto& c : obj.components())
        if (!c->type().copy) return;
    for (auto& c : obj.components()) print.parts.push_back(c->type().copy(*c));
}

// One name may occur under several parents; the earliest made object that is not destroyed wins,
// and null means there is none.
GameObject* SceneLoader::findCreated(const std::string& name) const {
    auto it = createdByName_.find(name);
    if (it == createdByName_.end()) return nullptr;
    for (auto* o : it->second)
        if (!o->destroyed()) return o;
    return nullptr;
}

// Makes one object and then its subtree, throwing at the first fault. The position is set before
// the children are built, so the range check on a child's position sees where its parent really
// stands.
GameObject* SceneLoader::build(const json& src, GameObject* parent, LoadContext& ctx, int depth,
                               const std::string& where) {
    ctx.objectName = where;
    ctx.fieldName.clear();
    if (depth > kMaxDepth) ctx.fail("objects nested too deeply (a prefab that contains itself?)");
    if (++ctx.objectsBuilt > limits::kMaxObjects)
        ctx.fail("more than " + std::to_string(limits::kMaxObjects) + " objects in one scene");
    if (!src.is_object()) ctx.fail("an object entry must be a JSON object");
    for (auto& [key, value] : src.items())
        if (!knownObjectKey(key)) {
            ctx.fieldName = key;
            ctx.fail("an object entry has no key \"" + key + "\"");
        }
    // The instance's own name first, so that faults in its prefab are blamed on it.
    auto readName = [&](const json& j) {
        ctx.fieldName = "name";
        if (!j.is_string()) ctx.fail("\"name\" must be a text");
        ctx.fieldName.clear();
        return j.get<std::string>();
    };
    std::string name;
    bool named = src.contains("name");
    if (named) name = readName(src["name"]);
    if (!name.empty()) ctx.objectName = name;
    const json* def = &src;
    std::string prefabName;
    if (src.contains("override") && !src.contains("prefab"))
        ctx.fail(
            "\"override\" changes objects inside a prefab, and this entry names no \"prefab\"");
    if (src.contains("prefab")) {
        ctx.fieldName = "prefab";
        if (!src["prefab"].is_string()) ctx.fail("\"prefab\" must be a name");
        prefabName = src["prefab"].get<std::string>();
        def = &prefab(prefabName, ctx);
        if (needsExpansion(src, *def)) {
            // A variant, or an instance that changes objects inside its prefab.
            json plain = expandInstance(
                src, [&](const std::string& n) -> const json& { return prefab(n, ctx); }, ctx,
                depth);
            // The expanded entry starts over under the same parent, and the extra level makes
            // expansions count towards kMaxDepth.
            return build(plain, parent, ctx, depth + 1, where);
        }
        ctx.fieldName.clear();
        // The key test above saw only src, so the prefab's own keys are tested here. "fields" and
        // "override" belong to an instance and are refused in the prefab.
        for (auto& [key, value] : def->items())
            if (!knownObjectKey(key) || key == "fields" || key == "override") {
                ctx.fieldName = key;
                ctx.fail("prefab " + prefabName + " has no key \"" + key + "\"");
            }
    }
    // The instance's own keys override the prefab's.
    auto get = [&](const char* key) -> const json* {
        // A key is taken whole from one side and not merged: with {"prefab": "coin", "position":
        // [3, 0, 0]} a prefab position of [0, 1, 0] is dropped, while the prefab's tag still
        // applies.
        if (src.contains(key)) return &src[key];
        if (def->contains(key)) return &(*def)[key];
        return nullptr;
    };
    // An explicit "name": "" counts as named, so such an instance stays nameless instead of taking
    // the prefab's name.
    if (!named && def->contains("name")) name = readName((*def)["name"]);
    // Nameless objects skip this, so several may share a parent. The pair of parent and name is
    // what must be unique: "wheel" may stand under two scooters, but not twice under one.
    if (!name.empty()) {
        ctx.objectName = name;
        // References find objects by name: two of one name side by side are a fault.
        if (!siblingNames_.insert({parent, name}).second)
            ctx.fail(parent ? "another child of \"" + parent->name() + "\" has this name too"
                            : "another object of the scene has this name too");
    }
    // Kept in a local because building the children overwrites ctx.objectName. The first child of
    // a nameless objects[3] is reported as objects[3]/children[0] until its own name is known.
    std::string label = name.empty() ? where : name;
    GameObject* obj = game_.scene().create(name, parent);
    // Recorded straight after creation, so that undo finds the object even when one of its later
    // fields is at fault.
    created_.push_back(obj);
    createdByName_[name].push_back(obj);
    if (auto* t = get("tag")) {
        ctx.fieldName = "tag";
        if (!t->is_string()) ctx.fail("\"tag\" must be a text");
        obj->setTag(t->get<std::string>());
    }
    if (auto* p = get("position")) {
        ctx.fieldName = "position";
        Vec3 v;
        readField(v, *p, ctx);
        checkRange(v, kCoordinate, ctx);
        obj->setLocalPosition(v);
        // Refused when the parents' positions carry it out of the world.
        if (!(obj->localPosition() == v))
            ctx.fail(
                "with its parents' positions the object lies out of range (world coordinates "
                "within +-1e6 m)");
    }
    if (auto* a = get("angle")) {
        ctx.fieldName = "angle";
        float deg = 0;
        readField(deg, *a, ctx);
        checkRange(deg, kAngle, ctx);
        obj->setLocalAngle(deg);
    }
    bool active = true;
    if (auto* a = get("active")) {
        ctx.fieldName = "active";
        readField(active, *a, ctx);
    }
    ctx.fieldName.clear();
    if (!prefabName.empty() && plainInstance(src, *def))
        addComponents(src, *def, prefabName, *obj, ctx);
    else
        readComponents(src, *def, *obj, ctx);
    if (auto* ch = get("children")) {
        ctx.objectName = label;
        ctx.fieldName = "children";
        if (!ch->is_array()) ctx.fail("\"children\" must be a list");
        for (size_t i = 0; i < ch->size(); ++i)
            build((*ch)[i], obj, ctx, depth + 1, label + "/children[" + std::to_string(i) + "]");
    }
    ctx.objectName = label;
    ctx.fieldName.clear();
    // wakeComponents passes over an object that is inactive in the hierarchy, so switching it off
    // here keeps its components asleep after the load.
    obj->setActive(active);
    return obj;
}

std::vector<GameObject*> SceneLoader::instantiate(const json& doc, const std::string& file) {
    LoadContext ctx;
    ctx.game = &game_;
    ctx.file = file;
    ctx.objectName = "(scene)";
    // References name objects of this file first, then the surviving ones.
    ctx.findObject = [this](const std::string& name) -> GameObject* {
        if (GameObject* o = findCreated(name)) return o;
        return game_.scene().findAny(name);
    };
    std::vector<GameObject*> roots;
    // New components are told from surviving ones by their index alone, which requires that
    // building only appends to the scene's list.
    size_t firstComponent = game_.scene().components().size();
    auto undo = [&] {
        // Only roots are destroyed directly, as children go with their parent. The flush removes
        // them before the error reaches the caller.
        for (auto* o : created_)
            if (!o->parent()) game_.scene().destroy(o);
        game_.scene().flushDestroyed();
    };
    try {
        if (!doc.is_object()) ctx.fail("a scene file must be a JSON object");
        for (auto& [key, value] : doc.items())
            if (key != "format" && key != "gravity" && key != "materials" && key != "objects") {
                ctx.fieldName = key;
                ctx.fail(
                    "a scene file has only \"format\", \"gravity\", \"materials\" and \"objects\"");
            }
        ctx.fieldName = "format";
        // 1.0 is refused too, because the JSON library stores it as a floating-point number.
        if (!doc.contains("format") || !doc["format"].is_number_integer() || doc["format"] != 1)
            ctx.fail("unsupported scene format (expected \"format\": 1)");
        if (doc.contains("gravity")) {
            Vec2 g;
            ctx.fieldName = "gravity";
            readField(g, doc["gravity"], ctx);
            checkRange(g, {-limits::kMaxGravity, limits::kMaxGravity}, ctx);
            game_.physics().setGravity(g);
        }
        ctx.fieldName.clear();
        readMaterials(doc, ctx);
        ctx.fieldName = "objects";
        if (!doc.contains("objects") || !doc["objects"].is_array())
            ctx.fail("a scene needs an \"objects\" list");
        const json& objects = doc["objects"];
        for (size_t i = 0; i < objects.size(); ++i)
            roots.push_back(
                build(objects[i], nullptr, ctx, 0, "objects[" + std::to_string(i) + "]"));
        // Runs after the last object is built, so an object may refer to one that stands later in
        // the file. Inside the try, a reference that fails still undoes the build.
        for (auto& resolve : ctx.deferred) resolve();
    } catch (const SceneError&) {
        undo();
        throw;
    } catch (const std::exception& e) {
        // A fault no reader foresaw (a JSON type error, a number out of range)
        // is still the file's fault, reported where it was met.
        std::string msg = ctx.where() + ": " + e.what();
        undo();
        throw SceneError(msg);
    }
    // A copy, because wakeComponents sorts the list it is given and would otherwise reorder the
    // scene's own.
    std::vector<Component*> fresh(
        game_.scene().components().begin() + static_cast<long>(firstComponent),
        game_.scene().components().end());
    wakeComponents(fresh);
    for (auto& again : ctx.rebind) again();
    return roots;
}

// May be called again on the same components: those already awake or already notified are passed
// over.
void wakeComponents(std::vector<Component*>& comps) {
    // Equal wake orders keep their order of creation: A, B, C with orders 10, 0, 10 wake as B, A,
    // C.
    std::stable_sort(comps.begin(), comps.end(), [](Component* a, Component* b) {
        return a->type().wakeOrder < b->type().wakeOrder;
    });
    for (auto* c : comps) {
        // Tested right before each wake and not once up front, so a change made by an earlier
        // wake, such as switching an object off, is respected.
        if (!c || c->awoken() || !c->object().activeInHierarchy() || c->object().destroyed())
            continue;
        c->wake();
    }
    // A second pass, so that the first notifyEnabled comes after the last wake and a handler can
    // rely on components with a later wake order.
    for (auto* c : comps) {
        if (c && c->awoken() && c->isActive() && !c->enabledNotified()) c->notifyEnabled();
    }
}

}  // namespace engine
