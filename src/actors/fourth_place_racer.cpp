/*
 * Lets the racer drive only while vacancy flag 3 is set; scenes say "ai4".
 */
#include "actors/fourth_place_racer.h"

#include "online/online_race.h"

bool FourthPlaceRacer::placeEmpty(const OnlineRace& online) const {
    return online.vacant[3];
}

void registerFourthPlaceRacerType(engine::TypeRegistry& types) {
    racerFields(types.add<FourthPlaceRacer>("ai4"));
}
