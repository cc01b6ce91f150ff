/*
 * Ties this racer to vacancy flag 3 and registers it as "ai4".
 */
#include "actors/ai4.h"

#include "online/online_race.h"

bool ai4::placeempty(const OnlineRace& online) const {
    return online.vacant[3];
}

void registerAi4Type(engine::TypeRegistry& types) {
    racerfields(types.add<ai4>("ai4"));
}
