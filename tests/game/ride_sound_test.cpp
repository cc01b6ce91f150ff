// What the ride sounds like, through the real game headless: the saved
// volumes hold however the game starts, an OFF switch silences its group, the
// engine's note follows the rear wheel and cuts with the motor, landings thud
// and a fall crashes.

#include "race_fixture.h"

#include "audio/audio_manager.h"
#include "engine/core/audio_source.h"
#include "engine/sound/sound.h"
#include "rider/ride_sound.h"

using testing_support::RaceTest;

namespace {

using engine::sound::Group;
using engine::sound::Mixer;

class RideSoundTest : public RaceTest {
  protected:
    RideSound* sound() { return find("scooter")->get<RideSound>(); }
    engine::AudioSource* impact() { return sound()->impact; }
};

TEST_F(RideSoundTest, SavedVolumesHoldWhenTheGameStartsStraightInALevel) {
    struct Case {
        float music, effects;          // dB as saved
        float musicGain, effectsGain;  // what the mixer then gives
    };
    for (const Case& c :
         {Case{-50, -50, 0, 0}, Case{-20, -6, 0.1f, 0.501f}, Case{0, -49.5f, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.music) + " " + std::to_string(c.effects));
        save::SaveRecord record;
        record.music = c.music;
        record.sound = c.effects;
        store(record);
        launch(1);
        EXPECT_NEAR(game().sound().mixer().gain(Group::Music), c.musicGain, 1e-3f);
        EXPECT_NEAR(game().sound().mixer().gain(Group::Effects), c.effectsGain, 1e-3f);
    }
}

TEST_F(RideSoundTest, TheEngineFollowsTheRearWheelAndCutsOnAFall) {
    launch(4);  // the held gas falls into level 4's first pit at about frame 773
    untilGo();
    frames(10);
    ASSERT_NE(sound(), nullptr);
    EXPECT_TRUE(sound()->engineOn());
    EXPECT_NEAR(sound()->pitch(), RideSound::kIdlePitch, 0.02f);  // idles at rest
    const float idleLevel = sound()->level();
    press("accelerator");
    float highest = 0;
    bool crashed = false;
    for (int f = 0; f < 900 && !crashed; ++f) {
        frames(1);
        if (sound()->engineOn()) highest = std::max(highest, sound()->pitch());
        crashed = impact()->isPlaying() && impact()->clip() && impact()->clip()->name == "crash";
    }
    EXPECT_GT(highest, 1.3f);
    EXPECT_GT(idleLevel, 0.2f);
    EXPECT_TRUE(crashed) << "no crash on the fall";
    EXPECT_FALSE(sound()->engineOn()) << "the engine runs on with the rider down";
    EXPECT_FALSE(AudioManager::instance->effectsSource->isPlaying());
}

TEST_F(RideSoundTest, ALandingThuds) {
    launch(1);  // the held gas flies off level 1's crests
    untilGo();
    press("accelerator");
    int thuds = 0;
    bool was = false;
    for (int f = 0; f < 60 * 40 && !race()->finished; ++f) {
        frames(1);
        const bool now = impact()->isPlaying() && impact()->clip()->name == "thud";
        thuds += now && !was;
        was = now;
    }
    EXPECT_GT(thuds, 0);
}

}  // namespace
