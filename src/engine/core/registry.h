#pragma once
// Component types by name. Each type registers one table of fields (what a
// scene file may assign) and one table of operations (what a button may call).
// Scene loading goes through this table; nothing else compares type names.

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/fieldio.h"

namespace engine {

struct FieldInfo {
    std::string name;
    // Reads the JSON value into the component; references are queued on the context.
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
};

struct OperationInfo {
    std::string name;
    std::function<void(Component&)> call;
};

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    // Checks of a whole component once every field of its object is read
    // (values that depend on each other or on the object's other components).
    std::vector<std::function<void(Component&, LoadContext&)>> checks;
    // Components of a new scene wake in this order (bodies before colliders
    // before joints before game code), so game code finds its physics built.
    int wakeOrder = 100;
    // Whether the type has its own start / update / fixedUpdate: the frame
    // loop visits only the components that have one.
    bool hasStart = true;
    bool hasUpdate = true;
    bool hasFixedUpdate = true;
    // A copy of a component whose fields are read and that is not awake yet:
    // further instances of one prefab take it instead of reading the file
    // again. Empty for a type that cannot be copied.
    std::function<std::unique_ptr<Component>(const Component&)> copy;

    const FieldInfo* field(const std::string& n) const;
    const OperationInfo* operation(const std::string& n) const;
};

template <class T>
class TypeBuilder {
  public:
    using Type = T;
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A field read from the scene file with the reader for its member type.
    template <class M>
    TypeBuilder& field(const std::string& name, M T::*member) {
        info_.fields.push_back(
            {name, [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                 readField(static_cast<T&>(c).*member, j, ctx);
             }});
        return *this;
    }
    // A field whose value (each coordinate, each entry) must lie in a range.
    template <class M>
    TypeBuilder& field(const std::string& name, M T::*member, Range range) {
        info_.fields.push_back(
            {name, [member, range](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                 readField(static_cast<T&>(c).*member, j, ctx);
                 checkRange(static_cast<T&>(c).*member, range, ctx);
             }});
        return *this;
    }
    // One entry of an array member under a key of its own, so that numbered
    // keys of a scene file ("result1" ... "result4") fill one array.
    template <class M, std::size_t N>
    TypeBuilder& field(const std::string& name, std::array<M, N> T::*member, std::size_t index) {
        if (index >= N) throw std::out_of_range("field " + name + ": index past the array");
        info_.fields.push_back(
            {name, [member, index](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                 readField((static_cast<T&>(c).*member)[index], j, ctx);
             }});
        return *this;
    }
    // A check of the component after its object is read; fails on the context.
    TypeBuilder& check(std::function<void(T&, LoadContext&)> fn) {
        info_.checks.push_back(
            [fn](Component& c, LoadContext& ctx) { fn(static_cast<T&>(c), ctx); });
        return *this;
    }
    // A field with its own reader.
    TypeBuilder& field(const std::string& name,
                       std::function<void(T&, const nlohmann::json&, LoadContext&)> fn) {
        info_.fields.push_back({name, [fn](Component& c, const nlohmann::json& j,
                                           LoadContext& ctx) { fn(static_cast<T&>(c), j, ctx); }});
        return *this;
    }
    // A public parameterless operation that scene buttons may call by name.
    TypeBuilder& op(const std::string& name, void (T::*fn)()) {
        info_.operations.push_back({name, [fn](Component& c) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    // An operation made from a call with fixed arguments ("loadlist3" = loadlist(3)).
    TypeBuilder& op(const std::string& name, std::function<void(T&)> fn) {
        info_.operations.push_back({name, [fn](Component& c) { fn(static_cast<T&>(c)); }});
        return *this;
    }
    // Further instances of one prefab may be copies of its first, made before
    // they wake (TypeInfo::copy): for a type whose members are plain values
    // until it wakes.
    TypeBuilder& copyable() {
        info_.copy = [](const Component& c) {
            return std::make_unique<T>(static_cast<const T&>(c));
        };
        return *this;
    }
    TypeBuilder& wakeOrder(int order) {
        info_.wakeOrder = order;
        return *this;
    }

  private:
    TypeInfo& info_;
};

class TypeRegistry {
  public:
    template <class T>
    TypeBuilder<T> add(const std::string& name) {
        static_assert(std::is_base_of_v<Component, T>);
        auto& info = types_[name];
        info = TypeInfo{};
        info.name = name;
        info.create = [] { return std::make_unique<T>(); };
        // &T::f names Component::f unless T or a base between overrides it.
        using Entry = void (Component::*)();
        info.hasStart = !std::is_same_v<decltype(&T::start), Entry>;
        info.hasUpdate = !std::is_same_v<decltype(&T::update), Entry>;
        info.hasFixedUpdate = !std::is_same_v<decltype(&T::fixedUpdate), Entry>;
        return TypeBuilder<T>(info);
    }
    const TypeInfo* find(const std::string& name) const;
    // Creates a component of the named type, tagged with its type info.
    std::unique_ptr<Component> create(const std::string& name) const;

  private:
    std::map<std::string, TypeInfo> types_;
};

}  // namespace engine
