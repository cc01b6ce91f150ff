#pragma once
// Scene-file readers the menu components share.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/fieldio.h"

namespace menus {

// A list of object names (objects, or components on them), resolved once the
// whole scene is read.
template <class T>
void readObjects(std::vector<T*>& v, const nlohmann::json& j, engine::LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("expected a list of object names");
    v.assign(j.size(), nullptr);
    for (std::size_t i = 0; i < j.size(); ++i) engine::readField(v[i], j[i], ctx);
}

}  // namespace menus
