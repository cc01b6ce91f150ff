/*
 * Turns JSON values from a scene file into typed component fields and reports each bad value as a
 * SceneError. Plain values, clips and materials are checked and stored at once, while a reference
 * to another object only queues work on the LoadContext. The caller runs ctx.deferred once the
 * objects exist and ctx.rebind once they are awake, so the context and the fields must stay at the
 * same address until then. Numbers pass through wideNumber or the int reader, and checkRange
 * narrows them further for fields with a Range. Failures end in an exception, so code after a fail
 * call can rely on the check.
 */
#include "engine/core/fieldio.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/game.h"

namespace engine {

using nlohmann::json;

// Gives, for example, level.json: object "door", field "speed". The field part is dropped while
// fieldName is empty, so a fault in the object as a whole names no field.
std::string LoadContext::where() const {
    std::string msg = file + ": object \"" + objectName + "\"";
    if (!fieldName.empty()) msg += ", field \"" + fieldName + "\"";
    return msg;
}

void LoadContext::fail(const std::string& what) const {
    throw SceneError(where() + ": " + what);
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

// The last '#' splits, and only when digits alone follow it: "crate#2" gives ("crate", 2), while
// "crate#" and "crate#b" are whole names with index 0. An object name may therefore contain '#',
// as long as it doesn't end in '#' and digits.
std::pair<std::string, int> splitReference(const std::string& ref, LoadContext& ctx) {
    auto hash = ref.rfind('#');
    if (hash == std::string::npos || hash + 1 == ref.size()) return {ref, 0};
    for (size_t i = hash + 1; i < ref.size(); ++i)
        if (ref[i] < '0' || ref[i] > '9') return {ref, 0};
    // No object carries anywhere near this many components.
    constexpr int kMaxIndex = 9999;
    int index = 0;
    // from_chars reports overflow through ec instead of wrapping, so "crate#99999999999" fails
    // here, and "crate#10000" parses but exceeds kMaxIndex.
    auto [end, ec] = std::from_chars(ref.data() + hash + 1, ref.data() + ref.size(), index);
    if (ec != std::errc() || end != ref.data() + ref.size() || index > kMaxIndex)
        ctx.fail("component index in \"" + ref + "\" is out of range (0 to " +
                 std::to_string(kMaxIndex) + ")");
    return {ref.substr(0, hash), index};
}

// Never returns null: an unset findObject counts as an unknown name, and fail throws. Callers
// dereference the result without a check.
GameObject* resolveObject(const std::string& name, LoadContext& ctx) {
    GameObject* obj = ctx.findObject ? ctx.findObject(name) : nullptr;
    if (!obj) ctx.fail("no object named \"" + name + "\"");
    return obj;
}

namespace {
std::string shown(double v) {
    char buf[32];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
}

// The limit is tested on the double, before number() narrows it: a value within 1e7 can't overflow
// a float.
double wideNumber(const json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.fail("expected a number");
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > limits::kMaxMagnitude)
        ctx.fail(j.dump() + " is out of range (numbers in a scene file lie within +-" +
                 shown(limits::kMaxMagnitude) + ")");
    return d;
}
float number(const json& j, LoadContext& ctx) {
    return static_cast<float>(wideNumber(j, ctx));
}
}  // namespace

void checkRange(double v, Range r, LoadContext& ctx) {
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, fails
    // too.
    if (!(v >= r.lo && v <= r.hi))
        ctx.fail(shown(v) + " is out of range (" + shown(r.lo) + " to " + shown(r.hi) + ")");
}
void checkRange(float v, Range r, LoadContext& ctx) {
    // A field that holds a float takes a bound as the float nearest to it.
    if (v >= static_cast<float>(r.lo) && v <= static_cast<float>(r.hi)) return;
    // A float outside the rounded bounds is outside the double bounds as well, so this call throws
    // and supplies the message. NaN also ends up here.
    checkRange(static_cast<double>(v), r, ctx);
}
void checkRange(int v, Range r, LoadContext& ctx) {
    checkRange(static_cast<double>(v), r, ctx);
}
void checkRange(Vec2 v, Range r, LoadContext& ctx) {
    checkRange(v.x, r, ctx);
    checkRange(v.y, r, ctx);
}
void checkRange(Vec3 v, Range r, LoadContext& ctx) {
    checkRange(v.xy(), r, ctx);
    checkRange(v.z, r, ctx);
}
void checkRange(const std::vector<float>& v, Range r, LoadContext& ctx) {
    for (float f : v) checkRange(f, r, ctx);
}
void checkRange(const std::vector<Vec2>& v, Range r, LoadContext& ctx) {
    for (Vec2 p : v) checkRange(p, r, ctx);
}

json parseJson(const std::string& text, const std::string& file) {
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        // The byte the parser stopped at, as a line and column a text editor shows.
        size_t at = std::min(e.byte == 0 ? 0 : e.byte - 1, text.size());
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        // The library's text begins with its own tag and position, ending at the first ": ";
        // cutting there avoids giving the position twice.
        std::string why = e.what();
        if (auto colon = why.find(": "); colon != std::string::npos) why = why.substr(colon + 2);
        throw SceneError(file + ": not valid JSON at line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + why);
    } catch (const json::exception& e) {
        // A number beyond a double (1e400) is refused without a position.
        std::string why = e.what();
        if (auto close = why.find("] "); close != std::string::npos) why = why.substr(close + 2);
        throw SceneError(file + ": not valid JSON: " + why);
    }
}

void readField(float& v, const json& j, LoadContext& ctx) {
    v = number(j, ctx);
}
void readField(double& v, const json& j, LoadContext& ctx) {
    v = wideNumber(j, ctx);
}
void readField(int& v, const json& j, LoadContext& ctx) {
    // 3.0 is stored as a floating-point number and refused here, even though its value is whole.
    if (!j.is_number_integer()) ctx.fail("expected a whole number");
    // The parser keeps non-negative integers as unsigned, so each kind is compared in its own
    // type. Read as signed, 18446744073709551615 would turn into -1 and pass.
    bool fits = j.is_number_unsigned()
                    ? j.get<std::uint64_t>() <= std::numeric_limits<int>::max()
                    : j.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                          j.get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!fits)
        ctx.fail(j.dump() + " does not fit a whole-number field (-2147483648 to 2147483647)");
    v = static_cast<int>(j.get<std::int64_t>());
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
// A two-number list is accepted as a point with z = 0.
void readField(Vec3& v, const json& j, LoadContext& ctx) {
    if (!j.is_array() || (j.size() != 2 && j.size() != 3)) ctx.fail("expected [x, y, z]");
    v = {number(j[0], ctx), number(j[1], ctx), j.size() == 3 ? number(j[2], ctx) : 0.f};
}
// "#ff8000" gives 255/255 = 1, 128/255 = about 0.502, 0 and alpha 1. The list form takes its
// numbers as they are, without dividing by 255, and alpha is again 1 when left out.
void readField(Color& v, const json& j, LoadContext& ctx) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            ctx.fail("expected a colour \"#rrggbb\"");
        auto digit = [&](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            ctx.fail("bad colour \"" + s +
                     "\" (expected \"#rrggbb\" or \"#rrggbbaa\" in hexadecimal digits)");
        };
        auto byte = [&](size_t i) {
            return static_cast<float>(digit(s[i]) * 16 + digit(s[i + 1])) / 255.f;
        };
        v = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        ctx.fail("expected a colour [r, g, b, a]");
    v = {number(j[0], ctx), number(j[1], ctx), number(j[2], ctx),
         j.size() == 4 ? number(j[3], ctx) : 1.f};
}
void readField(std::vector<float>& v, const json& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("expected a list of numbers");
    // The file's list replaces the field's default entries instead of adding to them.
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
// The object named may come later in the file, so v keeps its old value until the deferred step
// runs. Both closures hold v by reference and the context by pointer.
void readField(GameObject*& v, const json& j, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail("expected the name of an object");
    std::string name = j.get<std::string>();
    LoadContext* c = &ctx;
    // Copied now because ctx will describe some other object by the time the closure runs; the
    // closure puts the names back so that an error points at the field holding the reference.
    std::string where = ctx.objectName, field = ctx.fieldName;
    ctx.deferred.push_back([&v, name, c, where, field] {
        c->objectName = where;
        c->fieldName = field;
        v = resolveObject(name, *c);
    });
    // Reads v->destroyed(), so it must run while destroyed objects are still in memory. Unlike the
    // deferred step it doesn't fail on a missing name; the field becomes null.
    ctx.rebind.push_back([&v, name, c] {
        if (v && v->destroyed()) v = c->findObject ? c->findObject(name) : nullptr;
    });
}
// Clips are looked up at once, not deferred, so the game must already know them when the scene is
// read. Only a JSON null clears the field; an unknown name is an error.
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
