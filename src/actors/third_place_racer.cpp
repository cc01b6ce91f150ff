/*
 * Ties the racer to vacancy flag 2, counted from zero, and lets scenes set its wheel spin.
 */
#include "actors/third_place_racer.h"

#include "online/online_race.h"

bool ThirdPlaceRacer::placeEmpty(const OnlineRace& online) const {
    return online.vacant[2];
}

void registerThirdPlaceRacerType(engine::TypeRegistry& types) {
    racerFields(types.add<ThirdPlaceRacer>("donutsguy"))
        .field("donutsspeed", &ThirdPlaceRacer::wheelSpin);
}
