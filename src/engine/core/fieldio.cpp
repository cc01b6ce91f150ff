#include "engine/core/fieldio.h"

#include "engine/core/game.h"

namespace engine {

using nlohmann::json;

void LoadContext::fail(const std::string& what) const {
    std::string msg = file + ": object \"" + objectName + "\"";
    if (!fieldName.empty()) msg += ", field \"" + fieldName + "\"";
    throw SceneError(msg + ": " + what);
}

const sound::Clip* LoadContext::clip(const std::string& name) const {
    const sound::Clip* c = game->clip(name);
    if (!c) fail("unknown audio clip \"" + name + "\"");
    return c;
}

physics::Material* LoadContext::material(const std::string& name) const {
    physics::Material* m = game->findMaterial(name);
    if (!m) fail("unknown physics material \"" + name + "\"");
    return m;
}

std::pair<std::string, int> splitReference(const std::string& ref) {
    auto hash = ref.rfind('#');
    if (hash == std::string::npos || hash + 1 == ref.size()) return {ref, 0};
    for (size_t i = hash + 1; i < ref.size(); ++i)
        if (ref[i] < '0' || ref[i] > '9') return {ref, 0};
    return {ref.substr(0, hash), std::stoi(ref.substr(hash + 1))};
}

GameObject* resolveObject(const std::string& name, LoadContext& ctx) {
    GameObject* obj = ctx.findObject ? ctx.findObject(name) : nullptr;
    if (!obj) ctx.fail("no object named \"" + name + "\"");
    return obj;
}

namespace {
float number(const json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.fail("expected a number");
    return j.get<float>();
}
}  // namespace

void readField(float& v, const json& j, LoadContext& ctx) { v = number(j, ctx); }
void readField(double& v, const json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.fail("expected a number");
    v = j.get<double>();
}
void readField(int& v, const json& j, LoadContext& ctx) {
    if (!j.is_number_integer()) ctx.fail("expected a whole number");
    v = j.get<int>();
}
void readField(bool& v, const json& j, LoadContext& ctx) {
    if (!j.is_boolean()) ctx.fail("expected true or false");
    v = j.get<bool>();
}
void readField(std::string& v, const json& j, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a text");
    v = j.get<std::string>();
}
void readField(Vec2& v, const json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() != 2) ctx.fail("expected [x, y]");
    v = {number(j[0], ctx), number(j[1], ctx)};
}
void readField(Vec3& v, const json& j, LoadContext& ctx) {
    if (!j.is_array() || (j.size() != 2 && j.size() != 3)) ctx.fail("expected [x, y, z]");
    v = {number(j[0], ctx), number(j[1], ctx), j.size() == 3 ? number(j[2], ctx) : 0.f};
}
void readField(Color& v, const json& j, LoadContext& ctx) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') ctx.fail("expected a colour \"#rrggbb\"");
        auto byte = [&](size_t i) {
            try {
                return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.f;
            } catch (...) {
                ctx.fail("bad colour \"" + s + "\"");
            }
        };
        v = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) ctx.fail("expected a colour [r, g, b, a]");
    v = {number(j[0], ctx), number(j[1], ctx), number(j[2], ctx), j.size() == 4 ? number(j[3], ctx) : 1.f};
}
void readField(std::vector<float>& v, const json& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("expected a list of numbers");
    v.clear();
    for (auto& e : j) v.push_back(number(e, ctx));
}
void readField(std::vector<Vec2>& v, const json& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("expected a list of points");
    v.clear();
    for (auto& e : j) {
        Vec2 p;
        readField(p, e, ctx);
        v.push_back(p);
    }
}
void readField(std::vector<std::string>& v, const json& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("expected a list of texts");
    v.clear();
    for (auto& e : j) {
        if (!e.is_string()) ctx.fail("expected a list of texts");
        v.push_back(e.get<std::string>());
    }
}
void readField(GameObject*& v, const json& j, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail("expected the name of an object");
    std::string name = j.get<std::string>();
    LoadContext* c = &ctx;
    std::string where = ctx.objectName, field = ctx.fieldName;
    ctx.deferred.push_back([&v, name, c, where, field] {
        c->objectName = where;
        c->fieldName = field;
        v = resolveObject(name, *c);
    });
}
void readField(const sound::Clip*& v, const json& j, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail("expected the name of an audio clip");
    v = ctx.clip(j.get<std::string>());
}
void readField(physics::Material*& v, const json& j, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail("expected the name of a physics material");
    v = ctx.material(j.get<std::string>());
}

}  // namespace engine
