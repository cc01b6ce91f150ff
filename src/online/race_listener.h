#pragma once
// What the race controller tells those who follow a ride as it happens (the
// achievements), so they need not read the race and the rider every frame.
// Every component of the scene that is a RaceListener is told.

namespace online {

// How a ride ended, as the level end saw it.
struct RaceEnd {
    float time = 0;  // the ride's time, seconds (the finish timer, before any best)
    int coins = 0;   // coins the rider picked up on the way
    // False when the scooter crossed the line with its rider down: a no-finish,
    // which earns nothing a finish earns.
    bool finished = true;
};

class RaceListener {
  public:
    // The rider fell (the fall panel came up).
    virtual void riderFell() = 0;
    // The level end ran.
    virtual void raceEnded(const RaceEnd& end) = 0;

  protected:
    ~RaceListener() = default;
};

}  // namespace online
