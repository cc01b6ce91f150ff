/*
 * Gates the shared racer on go4 and registers its scene fields.
 */
#include "actors/ai4.h"

#include "online/ps.h"

bool ai4::placeempty(const ::ps& online) const {
    return online.go4;
}

void registerAi4Type(engine::TypeRegistry& types) {
    racerfields(types.add<ai4>("ai4"));
}
