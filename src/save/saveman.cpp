/*
 * Registers the component class saveman under the name "saveman".
 */
#include "save/saveman.h"

#include "engine/core/registry.h"

void registerSavemanType(engine::TypeRegistry& types) { types.add<saveman>("saveman"); }
