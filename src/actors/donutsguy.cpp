/*
 * Gates the shared racer on go3 and adds donutsspeed to the common scene fields.
 */
#include "actors/donutsguy.h"

#include "online/ps.h"

bool donutsguy::placeempty(const ::ps& online) const {
    return online.go3;
}

void registerDonutsguyType(engine::TypeRegistry& types) {
    racerfields(types.add<donutsguy>("donutsguy")).field("donutsspeed", &donutsguy::donutsspeed);
}
