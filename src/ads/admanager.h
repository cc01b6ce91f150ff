#pragma once
// The game's only contact with the ads platform.

#include "engine/core/component.h"

namespace engine {
class TypeRegistry;
}

class admanager : public engine::Component {
public:
    bool videoad = false;   // public; not read
    bool rewarded = false;  // a rewarded video granted its reward, until a consumer clears it

    void onclickshowbanner() {}
    void onclickshowad() {}
    void hidebanner() {}
    void showinter() {}
};

void registerAdmanagerType(engine::TypeRegistry& types);
