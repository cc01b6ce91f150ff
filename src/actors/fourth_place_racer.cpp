#include "actors/fourth_place_racer.h"

#include "online/online_race.h"

bool FourthPlaceRacer::placeempty(const OnlineRace& online) const {
    return online.vacant[3];
}

void registerFourthPlaceRacerType(engine::TypeRegistry& types) {
    racerfields(types.add<FourthPlaceRacer>("ai4"));
}
