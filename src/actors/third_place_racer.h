#pragma once
// The computer racer of the third place: moves while the online race says nobody
// holds it; its wheels turn donutsspeed degrees a frame.

#include "actors/computer_racer.h"

namespace engine {
class TypeRegistry;
}

class ThirdPlaceRacer : public ComputerRacer {
  public:
    float wheelSpin = 5;  // wheel turn, degrees per frame

  protected:
    bool placeEmpty(const OnlineRace& online) const override;
    float spin() const override { return wheelSpin; }
};

void registerThirdPlaceRacerType(engine::TypeRegistry& types);
