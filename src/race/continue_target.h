#pragma once
// What the race controller asks of the scooter it races (a layer above it) around a continue:
// the coins of the ride so far for the offer, and once paid to stand it and its rider back on
// the road. The component on the scooter object that is a ContinueTarget is asked.

namespace race {

class ContinueTarget {
  public:
    // Upright and at rest on the road before the place of the fall, the rider in the seat.
    virtual void continueRide() = 0;
    // Coins picked up on this ride, which the balance gets only at the finish.
    virtual int coinsThisRide() const = 0;

  protected:
    ~ContinueTarget() = default;
};

}  // namespace race
