// The two mixer groups in decibels, heard through the offline mix.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "clip_fixtures.h"
#include "engine/sound/sound.h"

namespace {

using engine::sound::Clip;
using engine::sound::Group;
using engine::sound::Mixer;
using sound_test::constantClip;

// Checks that a decibel level set by parameter name reaches its own group's samples and leaves the
// other group's alone. Tests set levels on the mixer, render, and read one stereo side per group.
// A level set before play applies from the first frame, while a later change ramps, so the order
// of setFloat, play and render decides what is heard. The last test uses a bare mixer without a
// sound system.
constexpr int kRate = 8000;

// Music plays 0.5 on the left only, effects 0.5 on the right only, so one
// render shows both groups' levels apart.
class MixerGroupsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* music = system->createSource();
        music->setGroup(Group::Music);
        music->setClip(&musicClip);
        // Looping keeps the 1000-frame clip sounding through renders of 1024 frames; a single pass
        // would already be silent at frame 1023.
        music->setLoop(true);
        music->play();
        auto* sfx = system->createSource();
        // No group is set here: the sfxvol checks rely on a new source belonging to the effects
        // group.
        sfx->setClip(&sfxClip);
        sfx->setLoop(true);
        sfx->play();
    }

    std::unique_ptr<engine::sound::OfflineSoundSystem> system =
        engine::sound::makeOfflineSoundSystem(kRate);
    Clip musicClip = constantClip("music", 1000, kRate, 0.5f, 0.0f);
    Clip sfxClip = constantClip("sfx", 1000, kRate, 0.0f, 0.5f);
};

TEST_F(MixerGroupsTest, GroupLevelsInDecibels) {
    struct Case {
        float dB;
        float gain;
    };
    // Gain is 10^(dB/20), so -20 dB gives 0.1, but from -80 dB down it is zero. The formula's
    // 0.0001 at -80 dB would give a sample of 0.00005, far outside the 2e-6 tolerance.
    const Case cases[] = {{0.0f, 1.0f},   {-6.0f, 0.501187f}, {-20.0f, 0.1f},
                          {-80.0f, 0.0f}, {-120.0f, 0.0f},    {-79.0f, 0.000112f}};
    for (const auto& [name, side] : {std::pair{"musicvol", 0}, std::pair{"sfxvol", 1}}) {
        for (const Case& c : cases) {
            // A fresh play starts at the new level with no ramp.
            auto fresh = engine::sound::makeOfflineSoundSystem(kRate);
            auto* source = fresh->createSource();
            source->setGroup(side == 0 ? Group::Music : Group::Effects);
            source->setClip(side == 0 ? &musicClip : &sfxClip);
            ASSERT_TRUE(fresh->mixer().setFloat(name, c.dB));
            source->play();
            const auto out = fresh->render(16);
            // Left and right interleave, so the last of 16 frames is at index 30 for music and 31
            // for effects.
            EXPECT_NEAR(out[2 * 15 + side], 0.5f * c.gain, 2e-6f)
                << name << " at " << c.dB << " dB";
        }
    }
}

TEST_F(MixerGroupsTest, TheMusicLevelLeavesTheEffectsAlone) {
    ASSERT_TRUE(system->mixer().setFloat("musicvol", -80.0f));
    const auto out = system->render(1024);
    // After the short ramp the music is gone and the effects never moved.
    EXPECT_EQ(out[2 * 1023], 0.0f);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(out[2 * i + 1], 0.5f) << "frame " << i;

    ASSERT_TRUE(system->mixer().setFloat("musicvol", 0.0f));
    ASSERT_TRUE(system->mixer().setFloat("sfxvol", -6.0f));
    const auto later = system->render(1024);
    EXPECT_EQ(later[2 * 1023], 0.5f);
    EXPECT_NEAR(later[2 * 1023 + 1], 0.25f, 1e-3f);
}

TEST_F(MixerGroupsTest, ALevelChangeWhilePlayingRampsInsteadOfJumping) {
    // The source must have sounded before the level changes, or it would start at the new level
    // without a ramp.
    system->render(8);
    ASSERT_TRUE(system->mixer().setFloat("sfxvol", -80.0f));
    const auto out = system->render(512);
    float previous = 0.5f;
    for (int i = 0; i < 512; ++i) {
        const float v = out[2 * i + 1];
        ASSERT_LE(v, previous) << "frame " << i;
        // Falling from 0.5 to 0 in steps under 0.01 takes more than 50 frames, yet must finish
        // within 512.
        ASSERT_LT(previous - v, 0.01f) << "no step larger than a ramp step, frame " << i;
        previous = v;
    }
    EXPECT_EQ(previous, 0.0f);
}

TEST(MixerParameters, NamesValuesAndRejections) {
    Mixer mixer;
    float dB = 1.0f;
    EXPECT_TRUE(mixer.getFloat("musicvol", dB));
    EXPECT_EQ(dB, 0.0f);
    EXPECT_TRUE(mixer.setFloat("sfxvol", -12.5f));
    EXPECT_TRUE(mixer.getFloat("sfxvol", dB));
    EXPECT_EQ(dB, -12.5f);
    EXPECT_TRUE(mixer.getFloat("musicvol", dB));
    EXPECT_EQ(dB, 0.0f) << "one parameter does not move the other";

    EXPECT_FALSE(mixer.setFloat("mastervol", 0.0f));
    EXPECT_FALSE(mixer.getFloat("Musicvol", dB));
    EXPECT_FALSE(mixer.setFloat("musicvol", std::numeric_limits<float>::quiet_NaN()));
    // Too high a level is accepted and clamped, unlike NaN, which is refused; a gain of 10 is 20
    // dB.
    EXPECT_TRUE(mixer.setFloat("musicvol", 100.0f));
    EXPECT_TRUE(mixer.getFloat("musicvol", dB));
    EXPECT_EQ(dB, Mixer::kMaxDb);
    EXPECT_NEAR(mixer.gain(Group::Music), 10.0f, 1e-4f);
}

}  // namespace
