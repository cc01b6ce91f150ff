// What the offline mix plays: starts, restarts, replacement, looping, overlap
// and resampling, heard through rendered buffers.

#include <gtest/gtest.h>

#include <cmath>

#include "clip_fixtures.h"
#include "engine/sound/sound.h"

namespace {

using engine::sound::Clip;
using engine::sound::Group;
using engine::sound::makeOfflineSoundSystem;
using sound_test::constantClip;
using sound_test::leftOf;
using sound_test::rampClip;

// Plays clips through an offline sound system and checks the frames that render() hands back. A
// test gives a source a clip, calls play(), then compares the interleaved left-right buffer with
// the clip's own samples. The system and the fixture's clips share this rate, so at pitch 1 output
// frame i is clip frame i, with its left sample at index 2 * i. Successive render() calls carry on
// from each other, so the frame counts in a test add up to a playback position.
constexpr int kRate = 8000;

// GoogleTest builds a new fixture for each test, so no source, pitch or volume carries over from
// one test to the next.
class OfflineMixTest : public ::testing::Test {
  protected:
    std::unique_ptr<engine::sound::OfflineSoundSystem> system = makeOfflineSoundSystem(kRate);
    // The frame numbers in the tests rest on this length: 400 frames are one pass, 0.05 s at
    // kRate. Changing it moves every seam and end they check.
    Clip engineHum = rampClip("scooter", 400, kRate, 0.4f);
    Clip click = constantClip("click", 100, kRate, 0.25f, 0.25f);
};

TEST_F(OfflineMixTest, PlayStartsAtTheBeginningAndPlayingAgainRestarts) {
    auto* source = system->createSource();
    source->setClip(&engineHum);
    source->play();
    const auto first = system->render(150);
    for (int i = 0; i < 150; ++i) {
        ASSERT_FLOAT_EQ(first[2 * i], engineHum.samples[2 * i]) << "frame " << i;
        ASSERT_FLOAT_EQ(first[2 * i + 1], engineHum.samples[2 * i + 1]) << "frame " << i;
    }
    // Position is in seconds of the clip: 150 frames at 8000 a second is 0.01875.
    EXPECT_NEAR(source->position(), 150.0 / kRate, 1e-9);

    // The source is still at frame 150 of 400 here, so this covers play() on a sounding source: it
    // goes back to frame 0 instead of carrying on.
    source->play();
    const auto again = system->render(10);
    EXPECT_FLOAT_EQ(again[0], engineHum.samples[0]);
    EXPECT_FLOAT_EQ(again[18], engineHum.samples[18]);
}

TEST_F(OfflineMixTest, APitchAboveOnePlaysFasterAndTheRateIsClamped) {
    auto* source = system->createSource();
    source->setClip(&engineHum);
    source->setPitch(2);
    source->play();
    const auto out = leftOf(system->render(250));
    // Twice as fast: output frame i is clip frame 2i, and the pass ends at 200.
    for (int i = 0; i < 199; ++i) ASSERT_NEAR(out[i], engineHum.samples[4 * i], 1e-6f) << i;
    // Frames 199 and 200, right at the end of the pass, are left unchecked; silence is required
    // from 201 on.
    for (int i = 201; i < 250; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_FALSE(source->isPlaying());
    struct Case {
        float asked, got;
    };
    // Pitch is held to the range 0.25 to 4. Zero, negative values and NaN all land on the lower
    // limit, so a source cannot stand still or run backwards.
    for (const Case& c : {Case{0.5f, 0.5f}, Case{10, 4}, Case{0, 0.25f}, Case{-1, 0.25f},
                          Case{std::nanf(""), 0.25f}}) {
        source->setPitch(c.asked);
        EXPECT_EQ(source->pitch(), c.got) << c.asked;
    }
}

TEST_F(OfflineMixTest, ANonLoopingClipEndsAfterOnePassAndStaysHeld) {
    auto* source = system->createSource();
    source->setClip(&engineHum);
    source->play();
    const auto out = leftOf(system->render(500));
    EXPECT_FLOAT_EQ(out[399], engineHum.samples[2 * 399]);
    for (int i = 400; i < 500; ++i) ASSERT_EQ(out[i], 0.0f) << "frame " << i;
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->clip(), &engineHum);
    // The end of a pass rewinds to 0 but keeps the clip, unlike a position left at the clip's end.
    EXPECT_EQ(source->position(), 0.0);
}

TEST_F(OfflineMixTest, TheClickReplacesTheEngineSoundOnItsSource) {
    auto* sfx = system->createSource();
    sfx->setClip(&engineHum);
    sfx->setLoop(true);
    sfx->play();
    // Stops 250 frames into a 400-frame pass, so the clip is replaced while it is sounding.
    system->render(250);

    // As when the race pauses: looping off, then the button's click.
    sfx->setLoop(false);
    sfx->setClip(&click);
    EXPECT_FALSE(sfx->isPlaying()) << "a new clip stops the old one";
    sfx->play();
    // 600 frames are the click's 100 plus 500 more, longer than a whole pass of the old clip, so
    // any return of it would show.
    const auto out = leftOf(system->render(600));
    for (int i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(out[i], 0.25f) << "frame " << i;
    // The looping engine sound does not come back once the click is over.
    for (int i = 100; i < 600; ++i) ASSERT_EQ(out[i], 0.0f) << "frame " << i;
    EXPECT_EQ(sfx->clip(), &click);
}

TEST_F(OfflineMixTest, SettingTheHeldClipAgainLeavesPlaybackAlone) {
    auto* source = system->createSource();
    source->setClip(&engineHum);
    source->play();
    system->render(100);
    source->setClip(&engineHum);
    EXPECT_TRUE(source->isPlaying());
    // One frame is enough: after 100 rendered frames the next must be clip frame 100. A restart
    // would give frame 0.
    EXPECT_FLOAT_EQ(system->render(1)[0], engineHum.samples[2 * 100]);
}

TEST_F(OfflineMixTest, LoopingRepeatsAndTurningItOffLetsTheCurrentPassFinish) {
    auto* sfx = system->createSource();
    sfx->setClip(&engineHum);
    sfx->setLoop(true);
    sfx->play();
    // Across a block boundary and over the seam: frame 400 is the first frame again.
    const auto twoPasses = leftOf(system->render(1000));
    EXPECT_FLOAT_EQ(twoPasses[399], engineHum.samples[2 * 399]);
    EXPECT_FLOAT_EQ(twoPasses[400], engineHum.samples[0]);
    // Output frame 999 is 199 frames into the third pass, since 999 - 2 * 400 = 199.
    EXPECT_FLOAT_EQ(twoPasses[999], engineHum.samples[2 * 199]);
    EXPECT_TRUE(sfx->isPlaying());

    // Now 200 frames into the third pass: it plays to its end, then silence.
    sfx->setLoop(false);
    const auto rest = leftOf(system->render(300));
    for (int i = 0; i < 200; ++i) ASSERT_FLOAT_EQ(rest[i], engineHum.samples[2 * (200 + i)]);
    for (int i = 200; i < 300; ++i) ASSERT_EQ(rest[i], 0.0f) << "frame " << i;
    EXPECT_FALSE(sfx->isPlaying());
}

TEST_F(OfflineMixTest, StopSilencesAtOnceAndKeepsTheClip) {
    auto* source = system->createSource();
    source->setClip(&engineHum);
    source->setLoop(true);
    source->play();
    system->render(50);
    // Looping stays on, so this also shows that stop() does not wait for the pass to finish as
    // setLoop(false) does.
    source->stop();
    const auto out = system->render(50);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(source->clip(), &engineHum);
}

TEST_F(OfflineMixTest, MusicAndChaseMusicSoundTogether) {
    const Clip music = constantClip("gameplaymusic", 800, kRate, 0.2f, 0.1f);
    const Clip chase = constantClip("chasedmusic", 800, kRate, 0.3f, -0.4f);
    auto* musicSource = system->createSource();
    auto* chaseSource = system->createSource();
    for (auto [source, clip] : {std::pair{musicSource, &music}, std::pair{chaseSource, &chase}}) {
        source->setGroup(Group::Music);
        source->setClip(clip);
        source->play();
    }
    const auto out = system->render(64);
    for (int i = 0; i < 64; ++i) {
        // Both sources share a group and still add up: 0.2 + 0.3 on the left, 0.1 - 0.4 on the
        // right. Both sums are low enough to pass unbent.
        ASSERT_NEAR(out[2 * i], 0.5f, 1e-6f);
        ASSERT_NEAR(out[2 * i + 1], -0.3f, 1e-6f);
    }
    EXPECT_TRUE(musicSource->isPlaying());
    EXPECT_TRUE(chaseSource->isPlaying());
}

TEST_F(OfflineMixTest, LoudSumsBendBelowFullScaleAndQuietOnesPassUntouched) {
    struct Case {
        float each;    // level of each of two sources
        float lowest;  // the mix lies in [lowest, highest]
        float highest;
    };
    const Case cases[] = {
        {0.35f, 0.7f, 0.7f}, {0.45f, 0.85f, 0.9f}, {0.8f, 0.99f, 1.0f}, {3.0f, 0.999f, 1.0f}};
    for (const Case& c : cases) {
        // A system of its own for each level, or the sources of earlier cases would add to the
        // sum.
        auto mix = makeOfflineSoundSystem(kRate);
        const Clip loud = constantClip("loud", 100, kRate, c.each, -c.each);
        for (int i = 0; i < 2; ++i) {
            auto* source = mix->createSource();
            source->setClip(&loud);
            source->play();
        }
        const auto out = mix->render(4);
        // Two equal sources sum to 0.7, 0.9, 1.6 and 6.0. The first must come out exactly, the
        // second may lose up to 0.05, and the last two are squeezed to just under or at 1.
        EXPECT_GE(out[0], c.lowest) << c.each;
        EXPECT_LE(out[0], c.highest) << c.each;
        EXPECT_EQ(out[1], -out[0]) << "symmetric";
    }
}

TEST_F(OfflineMixTest, SourceVolumeScalesTheSourceOnly) {
    // One clip sounds only on the left and the other only on the right, so each output side shows
    // one source's volume alone: 0.4 * 0.25 = 0.1 against an untouched 0.4.
    const Clip a = constantClip("a", 100, kRate, 0.4f, 0.0f);
    const Clip b = constantClip("b", 100, kRate, 0.0f, 0.4f);
    auto* quiet = system->createSource();
    auto* full = system->createSource();
    quiet->setClip(&a);
    quiet->setVolume(0.25f);
    full->setClip(&b);
    quiet->play();
    full->play();
    const auto out = system->render(4);
    EXPECT_NEAR(out[0], 0.1f, 1e-6f);
    EXPECT_NEAR(out[1], 0.4f, 1e-6f);
    quiet->setVolume(7.0f);
    EXPECT_EQ(quiet->volume(), 1.0f);
}

TEST_F(OfflineMixTest, ClipsAtAnotherRateAreResampledAndMonoGoesToBothSides) {
    // 4 frames at half the output rate: the pass lasts 8 output frames, with
    // in-between frames halfway between their neighbours.
    const Clip mono{"mono", kRate / 2, 1, {0.0f, 0.2f, 0.4f, 0.6f}};
    auto* source = system->createSource();
    source->setClip(&mono);
    source->play();
    const auto out = system->render(10);
    // Output frame 1 falls at clip position 0.5, giving 0.1. Frame 7 falls at 3.5, past the last
    // clip frame, so it holds 0.6 instead of fading towards zero or wrapping to the start.
    const float expected[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.6f, 0.0f, 0.0f};
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(out[2 * i], expected[i], 1e-6f) << "frame " << i;
        EXPECT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i;
    }
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(OfflineMixTest, PlayWithoutAClipOrWithAnEmptyOneStaysSilent) {
    const Clip empty{"empty", kRate, 2, {}};
    auto* source = system->createSource();
    // With nothing to play, play() leaves the source stopped, so callers need not check for a clip
    // first.
    source->play();
    EXPECT_FALSE(source->isPlaying());
    source->setClip(&empty);
    source->play();
    EXPECT_FALSE(source->isPlaying());
    for (float v : system->render(8)) ASSERT_EQ(v, 0.0f);
}

TEST_F(OfflineMixTest, ADestroyedSourceNoLongerPlays) {
    auto* source = system->createSource();
    source->setClip(&click);
    source->play();
    system->destroySource(source);
    // Destroying a null source is allowed and does nothing.
    system->destroySource(nullptr);
    for (float v : system->render(8)) ASSERT_EQ(v, 0.0f);
}

}  // namespace

namespace {

// A clip kept as 16 bits plays as its float original does, to the last bit
// of 16-bit resolution, at its own rate and resampled, and frees its floats.
TEST(CompactClip, PlaysAsTheFloatOriginalWithinOneStep) {
    for (int clipRate : {kRate, kRate / 2}) {
        Clip original = rampClip("ramp", 300, clipRate, 0.9f);
        // Compacting works in place, so the copy is converted and the float original stays for
        // comparison.
        Clip compact = original;
        compact.compact();
        EXPECT_TRUE(compact.samples.empty());
        ASSERT_EQ(compact.frames(), original.frames());
        auto a = makeOfflineSoundSystem(kRate), b = makeOfflineSoundSystem(kRate);
        auto* sa = a->createSource();
        auto* sb = b->createSource();
        sa->setClip(&original);
        sb->setClip(&compact);
        sa->play();
        sb->play();
        // 700 frames outlast both passes: 300 output frames at kRate and 600 at half of it. The
        // comparison therefore covers the end of the clip and the silence after it.
        const auto fa = a->render(700), fb = b->render(700);
        for (std::size_t i = 0; i < fa.size(); ++i)
            ASSERT_NEAR(fa[i], fb[i], 1.5f / 32767) << clipRate << " " << i;
        EXPECT_FALSE(sb->isPlaying());
    }
    Clip loud{"loud", kRate, 1, {2.0f, -3.0f, 0.5f}};
    loud.compact();
    // Values beyond full scale are clamped, not wrapped, and the negative limit is -32767,
    // mirroring the positive one. Half scale is 0.5 * 32767 = 16383.5, which rounds to 16384.
    EXPECT_EQ(loud.pcm16, (std::vector<std::int16_t>{32767, -32767, 16384}));
}

}  // namespace
