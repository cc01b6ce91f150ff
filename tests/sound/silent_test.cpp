// The headless backend keeps play state and position in step with the frame clock.

#include <gtest/gtest.h>

#include "clip_fixtures.h"
#include "engine/sound/sound.h"

namespace {

using sound_test::constantClip;

// Checks playback that produces no samples: update() takes elapsed seconds and moves each playing
// source along its clip. Tests therefore step time by hand and read position() and isPlaying(),
// which must follow the clip's length and loop setting as they would with real output.
TEST(SilentSoundSystem, ANonLoopingClipEndsAfterItsLength) {
    auto system = engine::sound::makeSilentSoundSystem();
    const auto clip = constantClip("click", 4800, 48000, 0.1f, 0.1f);  // 0.1 s
    auto* source = system->createSource();
    source->setClip(&clip);
    source->play();
    // Five steps reach 0.083 s, short of the 0.1 s clip; the sixth reaches its length and ends it.
    for (int frame = 0; frame < 5; ++frame) system->update(1.0 / 60.0);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->position(), 5.0 / 60.0, 1e-9);
    system->update(1.0 / 60.0);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->clip(), &clip);
}

TEST(SilentSoundSystem, ALoopingClipWrapsAndLoopOffEndsThePass) {
    auto system = engine::sound::makeSilentSoundSystem();
    const auto clip = constantClip("scooter", 24000, 48000, 0.1f, 0.1f);  // 0.5 s
    auto* source = system->createSource();
    source->setClip(&clip);
    source->setLoop(true);
    source->play();
    // One step may cross several ends: 1.2 s over a 0.5 s clip wraps twice and leaves 0.2 s.
    system->update(1.2);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->position(), 0.2, 1e-9);
    source->setLoop(false);
    // The pass goes on from 0.2 s to 0.45 s, still inside the clip; the next 0.1 s runs past the
    // end.
    system->update(0.25);
    EXPECT_TRUE(source->isPlaying());
    system->update(0.1);
    EXPECT_FALSE(source->isPlaying());
}

TEST(SilentSoundSystem, ReplayRestartsAndBackwardTimeIsIgnored) {
    auto system = engine::sound::makeSilentSoundSystem();
    const auto clip = constantClip("intromusic", 48000, 48000, 0.1f, 0.1f);
    auto* source = system->createSource();
    source->setClip(&clip);
    source->play();
    system->update(0.5);
    // A negative step must not rewind the source, so the position stays at 0.5 s.
    system->update(-3.0);
    EXPECT_NEAR(source->position(), 0.5, 1e-9);
    source->play();
    EXPECT_EQ(source->position(), 0.0);
    EXPECT_TRUE(source->isPlaying());
}

}  // namespace
