/*
 * Takes vacancy flag 2 as this racer's empty-place test and registers its donutsspeed field.
 */
#include "actors/donutsguy.h"

#include "online/online_race.h"

bool donutsguy::placeempty(const OnlineRace& online) const {
    return online.vacant[2];
}

void registerDonutsguyType(engine::TypeRegistry& types) {
    racerfields(types.add<donutsguy>("donutsguy")).field("donutsspeed", &donutsguy::donutsspeed);
}
