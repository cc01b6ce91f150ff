#pragma once
// Registers every game component type, so scene files can name them.

namespace engine {
class TypeRegistry;
}

namespace app {
void registerGameTypes(engine::TypeRegistry& types);
}
