/*
 * Looks up types, fields and operations by exact name, giving null when none matches.
 */
#include "engine/core/registry.h"

namespace engine {

const FieldInfo* TypeInfo::field(const std::string& n) const {
    // Of two fields sharing a name, the one registered first wins.
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(const std::string& n) const {
    for (auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

const TypeInfo* TypeRegistry::find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

std::unique_ptr<Component> TypeRegistry::create(const std::string& name) const {
    const TypeInfo* t = find(name);
    if (!t) return nullptr;
    auto c = t->create();
    // Points into the map, whose entries stay put when other types are added.
    c->type_ = t;
    return c;
}

}  // namespace engine
