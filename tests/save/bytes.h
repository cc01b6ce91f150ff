#pragma once
// Test helpers for writing save-file bytes by hand: hex with quoted text, and small
// builders for the records other writers might produce.

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace savetest {

using bytes = std::vector<std::uint8_t>;

// "05 01000000 'warehouse'": hex digit pairs (spaces anywhere) and 'text' as its bytes.
inline bytes hex(std::string_view s) {
    bytes out;
    for (std::size_t i = 0; i < s.size();) {
        char c = s[i];
        if (c == ' ' || c == '\n') {
            ++i;
        } else if (c == '\'') {
            std::size_t end = s.find('\'', i + 1);
            if (end == std::string_view::npos) throw std::invalid_argument("unclosed quote");
            out.insert(out.end(), s.begin() + i + 1, s.begin() + end);
            i = end + 1;
        } else {
            if (i + 1 >= s.size()) throw std::invalid_argument("odd hex digit count");
            out.push_back(
                static_cast<std::uint8_t>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
            i += 2;
        }
    }
    return out;
}

inline bytes operator+(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline bytes i32(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

inline bytes f32(float v) {
    return i32(std::bit_cast<std::int32_t>(v));
}

// Length-prefixed string; lengths here stay below 2^14.
inline bytes lp(std::string_view s) {
    bytes out;
    if (s.size() >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(s.size() | 0x80));
        out.push_back(static_cast<std::uint8_t>(s.size() >> 7));
    } else {
        out.push_back(static_cast<std::uint8_t>(s.size()));
    }
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

inline bytes header(std::int32_t root = 1) {
    return hex("00") + i32(root) + hex("ffffffff 01000000 00000000");
}
inline bytes library(std::int32_t id, std::string_view name) {
    return hex("0c") + i32(id) + lp(name);
}
inline bytes string(std::int32_t id, std::string_view s) {
    return hex("06") + i32(id) + lp(s);
}
inline bytes ref(std::int32_t id) {
    return hex("09") + i32(id);
}
inline bytes null() {
    return hex("0a");
}
inline bytes end() {
    return hex("0b");
}

// ArraySinglePrimitive of Single.
inline bytes floats(std::int32_t id, const std::vector<float>& v) {
    bytes out = hex("0f") + i32(id) + i32(static_cast<std::int32_t>(v.size())) + hex("0b");
    for (float f : v) out = out + f32(f);
    return out;
}

// One member of a hand-made class record: its name, binary type byte and the extra type
// information bytes (none for strings and objects).
struct member {
    std::string name;
    std::uint8_t type;
    bytes extra;
};

inline member int32m(std::string n) {
    return {std::move(n), 0, hex("08")};
}
inline member singlem(std::string n) {
    return {std::move(n), 0, hex("0b")};
}
inline member stringm(std::string n) {
    return {std::move(n), 1, {}};
}
inline member objectm(std::string n) {
    return {std::move(n), 2, {}};
}
inline member floatsm(std::string n) {
    return {std::move(n), 7, hex("0b")};
}

// ClassWithMembersAndTypes: id, name, members, library id. The values follow separately.
inline bytes classrec(std::int32_t id, std::string_view name, const std::vector<member>& ms,
                      std::int32_t lib) {
    bytes out = hex("05") + i32(id) + lp(name) + i32(static_cast<std::int32_t>(ms.size()));
    for (const auto& m : ms) out = out + lp(m.name);
    for (const auto& m : ms) out.push_back(m.type);
    for (const auto& m : ms) out = out + m.extra;
    return out + i32(lib);
}

// The game's eleven members in their usual order.
inline std::vector<member> usualmembers() {
    return {int32m("coins"),  stringm("name"),  int32m("energy"),   int32m("pins"),
            int32m("siren"),  int32m("engine"), int32m("maxspeed"), int32m("suspension"),
            floatsm("score"), singlem("music"), singlem("sound")};
}

}  // namespace savetest
