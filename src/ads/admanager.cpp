/*
 * Registers the admanager component type, without any fields or operations.
 */
#include "ads/admanager.h"

#include "engine/core/registry.h"

void registerAdmanagerType(engine::TypeRegistry& types) { types.add<admanager>("admanager"); }
