#pragma once
// Readers from scene-file JSON values into component fields. References to
// other objects are names; they are resolved once the whole scene is loaded.

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math.h"

namespace engine {

class Component;
class Game;
class GameObject;
namespace sound {
struct Clip;
}
namespace physics {
class Material;
}

// A fault in a scene file; the message names the file and the object.
class SceneError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a scene file may give. Every number is finite and at most kMaxMagnitude
// in size; a field that reaches physics or drawing narrows that further with
// a Range of its own, so Box2D and the renderer only ever see sane values.
namespace limits {
inline constexpr double kMaxMagnitude = 1e7;  // any number in a scene file
inline constexpr double kMaxCoordinate =
    1e6;                                  // metres: positions, offsets, anchors, points (world too)
inline constexpr double kMinSize = 1e-3;  // metres: the smallest side, radius or step
inline constexpr double kMaxSize = 1e4;   // metres: the largest side or radius
inline constexpr double kMaxAngle = 1e6;  // degrees
inline constexpr double kMaxGravity = 1e3;  // m/s^2 on each axis
inline constexpr int kMaxObjects = 100000;  // objects one scene file may build (prefabs included)
inline constexpr int kMaxChainPoints = 200000;  // points of one chain after smoothing
}  // namespace limits

// A closed interval a number (or every coordinate of a point) must lie in.
struct Range {
    double lo, hi;
};
inline constexpr Range kCoordinate{-limits::kMaxCoordinate, limits::kMaxCoordinate};
inline constexpr Range kSize{limits::kMinSize, limits::kMaxSize};
inline constexpr Range kAngle{-limits::kMaxAngle, limits::kMaxAngle};
inline constexpr Range kNonNegative{0, limits::kMaxMagnitude};

// What a field reader needs while one scene file is read.
struct LoadContext {
    Game* game = nullptr;
    std::string file;        // scene file, for messages
    std::string objectName;  // object being read, for messages
    std::string fieldName;   // field being read, for messages
    // Resolutions run after every object of the file exists.
    std::vector<std::function<void()>> deferred;
    // Run once the file's objects are awake: a reference to an object that
    // destroyed itself while waking (a second copy of a persistent object)
    // moves to the object that now carries the name, or becomes null, so that
    // no field is left pointing at an object about to be freed.
    std::vector<std::function<void()>> rebind;
    // Looks an object up by name: this file's objects first, then the persistent ones.
    std::function<GameObject*(const std::string&)> findObject;

    int objectsBuilt = 0;  // against prefabs that multiply without end

    [[noreturn]] void fail(const std::string& what) const;
    // "file: object "name", field "f"" for messages.
    std::string where() const;
    const sound::Clip* clip(const std::string& name) const;
    physics::Material* material(const std::string& name) const;
};

// Splits "object#2" into ("object", 2); plain "object" gives index 0. An index
// too large for any object fails on the context.
std::pair<std::string, int> splitReference(const std::string& ref, LoadContext& ctx);
// The index-th component of type T on obj, or null.
template <class T>
T* nthComponent(GameObject& obj, int index);

void readField(float& v, const nlohmann::json& j, LoadContext& ctx);
void readField(double& v, const nlohmann::json& j, LoadContext& ctx);
void readField(int& v, const nlohmann::json& j, LoadContext& ctx);
void readField(bool& v, const nlohmann::json& j, LoadContext& ctx);
void readField(std::string& v, const nlohmann::json& j, LoadContext& ctx);
void readField(Vec2& v, const nlohmann::json& j, LoadContext& ctx);
void readField(Vec3& v, const nlohmann::json& j, LoadContext& ctx);
void readField(Color& v, const nlohmann::json& j, LoadContext& ctx);
void readField(std::vector<float>& v, const nlohmann::json& j, LoadContext& ctx);
void readField(std::vector<Vec2>& v, const nlohmann::json& j, LoadContext& ctx);
void readField(std::vector<std::string>& v, const nlohmann::json& j, LoadContext& ctx);
void readField(GameObject*& v, const nlohmann::json& j, LoadContext& ctx);
void readField(const sound::Clip*& v, const nlohmann::json& j, LoadContext& ctx);
void readField(physics::Material*& v, const nlohmann::json& j, LoadContext& ctx);

GameObject* resolveObject(const std::string& name, LoadContext& ctx);

// Fails unless the value (each coordinate, each entry) lies in the range.
void checkRange(double v, Range r, LoadContext& ctx);
void checkRange(float v, Range r,
                LoadContext& ctx);  // against the bounds as floats: 0.01 passes 0.01
void checkRange(int v, Range r, LoadContext& ctx);
void checkRange(Vec2 v, Range r, LoadContext& ctx);
void checkRange(Vec3 v, Range r, LoadContext& ctx);
void checkRange(const std::vector<float>& v, Range r, LoadContext& ctx);
void checkRange(const std::vector<Vec2>& v, Range r, LoadContext& ctx);

// Parses a whole JSON file; a syntax error fails with the file, line and column.
nlohmann::json parseJson(const std::string& text, const std::string& file);

// A reference to a component: "object" or "object#n" (the n-th of that type).
template <class T>
requires std::is_base_of_v<Component, T>
void readField(T*& v, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail("expected the name of an object");
    // Named copies: lambdas may not capture structured bindings before C++20 in clang 14.
    auto ref = splitReference(j.get<std::string>(), ctx);
    std::string name = ref.first;
    int index = ref.second;
    LoadContext* c = &ctx;
    std::string where = ctx.objectName, field = ctx.fieldName;
    ctx.deferred.push_back([&v, name, index, c, where, field] {
        c->objectName = where;
        c->fieldName = field;
        GameObject* obj = resolveObject(name, *c);
        T* comp = nthComponent<T>(*obj, index);
        if (!comp) c->fail("object \"" + name + "\" has no component of the referenced kind");
        v = comp;
    });
    ctx.rebind.push_back([&v, name, index, c] {
        if (!v || !v->object().destroyed()) return;
        GameObject* now = c->findObject ? c->findObject(name) : nullptr;
        v = now ? nthComponent<T>(*now, index) : nullptr;
    });
}

}  // namespace engine

#include "engine/core/object.h"

namespace engine {
template <class T>
T* nthComponent(GameObject& obj, int index) {
    for (auto& c : obj.components())
        if (auto* t = dynamic_cast<T*>(c.get()))
            if (index-- == 0) return t;
    return nullptr;
}
}  // namespace engine
