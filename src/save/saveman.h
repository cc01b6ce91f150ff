#pragma once
// The one writer of the save file.

#include "engine/core/component.h"

namespace engine {
class TypeRegistry;
}

class saveman : public engine::Component {};

void registerSavemanType(engine::TypeRegistry& types);
