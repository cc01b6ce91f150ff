/*
 * Times a clock capped at 100 Hz, where ticks after the first must take 10 ms or more, then lifts
 * the cap and sets 1 Hz to show the rate is ignored.
 */
#include "engine/platform/frame_clock.h"

#include <gtest/gtest.h>

namespace {

using engine::gfx::FrameClock;

TEST(FrameClock, CappedTicksNeverComeFasterThanTheRate) {
    FrameClock clock(100);
    EXPECT_EQ(clock.tick(), 0.0);
    double total = 0;
    for (int i = 0; i < 5; ++i) {
        double dt = clock.tick();
        EXPECT_GE(dt, 0.01);
        total += dt;
    }
    EXPECT_GE(total, 0.05);

    // Uncapped, a tick does not wait for the period.
    clock.setCapping(false);
    clock.setCapHz(1);
    clock.tick();
    EXPECT_LT(clock.tick(), 0.5);
}

}  // namespace
