#pragma once
// The computer racer of the fourth place: moves while the online race says nobody
// holds it; its wheels turn 4 degrees a frame.

#include "actors/computer_racer.h"

namespace engine {
class TypeRegistry;
}

class FourthPlaceRacer : public ComputerRacer {
  public:
    static constexpr float kSpin = 4;  // wheel turn, degrees per frame

  protected:
    bool placeEmpty(const OnlineRace& online) const override;
    float spin() const override { return kSpin; }
};

void registerFourthPlaceRacerType(engine::TypeRegistry& types);
