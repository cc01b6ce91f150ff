#include "engine/core/loader.h"

#include <algorithm>

#include "engine/core/game.h"
#include "engine/physics/world.h"

namespace engine {

using nlohmann::json;

namespace {
constexpr int kMaxDepth = 32;  // nesting of children and prefabs, against cycles
}

const json& SceneLoader::prefab(const std::string& name, LoadContext& ctx) {
    auto it = prefabs_.find(name);
    if (it != prefabs_.end()) return it->second;
    auto path = game_.files().asset("prefabs/" + name + ".json");
    auto text = Files::readAll(path);
    if (!text) ctx.fail("prefab \"" + name + "\" not found (" + path.string() + ")");
    json j = json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) ctx.fail("prefab \"" + name + "\" is not a JSON object");
    return prefabs_[name] = std::move(j);
}

void SceneLoader::readMaterials(const json& doc, LoadContext& ctx) {
    if (!doc.contains("materials")) return;
    const json& mats = doc["materials"];
    if (!mats.is_object()) ctx.fail("\"materials\" must map names to {friction, bounciness}");
    for (auto& [name, m] : mats.items()) {
        ctx.objectName = "materials/" + name;
        float friction = 0.4f, bounce = 0;
        if (!m.is_object()) ctx.fail("expected {friction, bounciness}");
        if (m.contains("friction")) readField(friction, m["friction"], ctx);
        if (m.contains("bounciness")) readField(bounce, m["bounciness"], ctx);
        auto* mat = game_.material(name);
        mat->setFriction(friction);
        mat->setBounciness(bounce);
    }
}

GameObject* SceneLoader::build(const json& src, GameObject* parent, LoadContext& ctx, int depth) {
    if (depth > kMaxDepth) ctx.fail("objects nested too deeply (a prefab that contains itself?)");
    if (!src.is_object()) ctx.fail("an object entry must be a JSON object");
    const json* def = &src;
    if (src.contains("prefab")) {
        if (!src["prefab"].is_string()) ctx.fail("\"prefab\" must be a name");
        def = &prefab(src["prefab"].get<std::string>(), ctx);
        if (def->contains("prefab")) ctx.fail("a prefab may not itself be a prefab instance");
    }
    // The instance's own keys override the prefab's.
    auto get = [&](const char* key) -> const json* {
        if (src.contains(key)) return &src[key];
        if (def->contains(key)) return &(*def)[key];
        return nullptr;
    };
    std::string name;
    if (auto* n = get("name")) {
        if (!n->is_string()) ctx.fail("\"name\" must be a text");
        name = n->get<std::string>();
    }
    ctx.objectName = name.empty() ? "(unnamed)" : name;
    ctx.fieldName.clear();
    GameObject* obj = game_.scene().create(name, parent);
    created_.push_back(obj);
    if (auto* t = get("tag")) {
        if (!t->is_string()) ctx.fail("\"tag\" must be a text");
        obj->setTag(t->get<std::string>());
    }
    if (auto* p = get("position")) {
        Vec3 v;
        readField(v, *p, ctx);
        obj->setLocalPosition(v);
    }
    if (auto* a = get("angle")) {
        float deg = 0;
        readField(deg, *a, ctx);
        obj->setLocalAngle(deg);
    }
    bool active = true;
    if (auto* a = get("active")) readField(active, *a, ctx);

    const json* comps = def->contains("components") ? &(*def)["components"] : nullptr;
    if (comps) {
        if (!comps->is_array()) ctx.fail("\"components\" must be a list");
        for (auto& cj : *comps) {
            ctx.objectName = obj->name().empty() ? "(unnamed)" : obj->name();
            ctx.fieldName.clear();
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                ctx.fail("a component needs a \"type\"");
            std::string typeName = cj["type"].get<std::string>();
            const TypeInfo* type = game_.types().find(typeName);
            if (!type) ctx.fail("unknown component type \"" + typeName + "\"");
            Component* c = obj->addComponent(type->create(), *type);
            // Per-instance field values for this type, from the prefab instance.
            const json* extra = nullptr;
            if (def != &src && src.contains("fields") && src["fields"].is_object() && src["fields"].contains(typeName))
                extra = &src["fields"][typeName];
            for (const json* fields : {&cj, extra}) {
                if (!fields) continue;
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
                bool on = true;
                readField(on, cj["enabled"], ctx);
                c->setEnabled(on);
            }
        }
    }
    if (auto* ch = get("children")) {
        if (!ch->is_array()) ctx.fail("\"children\" must be a list");
        for (auto& child : *ch) build(child, obj, ctx, depth + 1);
    }
    ctx.objectName = obj->name();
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
        for (auto* o : created_)
            if (o->name() == name && !o->destroyed()) return o;
        return game_.scene().findAny(name);
    };
    std::vector<GameObject*> roots;
    size_t firstComponent = game_.scene().components().size();
    try {
        if (!doc.is_object()) ctx.fail("a scene file must be a JSON object");
        if (doc.value("format", 0) != 1) ctx.fail("unsupported scene format (expected \"format\": 1)");
        if (doc.contains("gravity")) {
            Vec2 g;
            ctx.fieldName = "gravity";
            readField(g, doc["gravity"], ctx);
            game_.physics().setGravity(g);
            ctx.fieldName.clear();
        }
        readMaterials(doc, ctx);
        if (!doc.contains("objects") || !doc["objects"].is_array()) ctx.fail("a scene needs an \"objects\" list");
        for (auto& o : doc["objects"]) roots.push_back(build(o, nullptr, ctx, 0));
        for (auto& resolve : ctx.deferred) resolve();
    } catch (const SceneError&) {
        for (auto* o : created_)
            if (!o->parent()) game_.scene().destroy(o);
        game_.scene().flushDestroyed();
        throw;
    }
    std::vector<Component*> fresh(game_.scene().components().begin() + static_cast<long>(firstComponent),
                                  game_.scene().components().end());
    wakeComponents(fresh);
    return roots;
}

void wakeComponents(std::vector<Component*>& comps) {
    std::stable_sort(comps.begin(), comps.end(),
                     [](Component* a, Component* b) { return a->type().wakeOrder < b->type().wakeOrder; });
    for (auto* c : comps) {
        if (!c || c->awoken() || !c->object().activeInHierarchy() || c->object().destroyed()) continue;
        c->wake();
    }
    for (auto* c : comps) {
        if (c && c->awoken() && c->isActive() && !c->enabledNotified()) c->notifyEnabled();
    }
}

}  // namespace engine
