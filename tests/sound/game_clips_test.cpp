// The game's synthesized clips: all twenty there, within full scale, the
// music long enough, and every looping clip seamless.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "audio/clips/game_clips.h"
#include "engine/sound/sound.h"

namespace {

using engine::sound::Clip;

// Rendered once for the whole suite: the clips are large.
const std::vector<Clip>& clips48k() {
    // The static lives until the program ends, so references handed out here and by clipNamed()
    // stay valid across tests.
    static const std::vector<Clip> clips = audio::synthesizeGameClips(48000);
    return clips;
}

const Clip& clipNamed(const std::string& name) {
    for (const Clip& c : clips48k()) {
        if (c.name == name) return c;
    }
    // GoogleTest reports an escaping exception as a failure of the running test, so a misspelt
    // name fails there.
    throw std::runtime_error("no clip " + name);
}

// A NaN sample would go unnoticed, because std::max keeps the old peak when the comparison is
// false. The caller therefore checks std::isfinite separately.
float peakOf(const Clip& clip) {
    float peak = 0.0f;
    for (float v : clip.samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

// The step from the last frame to the first, on one side.
float seamJump(const Clip& clip, int side) {
    // Samples are interleaved, so frame f of a side sits at 2 * f + side: with 4 frames, side 1
    // compares samples 1 and 7. The clip needs at least one frame, or n - 1 wraps around.
    const auto n = static_cast<std::size_t>(clip.frames());
    return std::fabs(clip.samples[side] - clip.samples[2 * (n - 1) + side]);
}

// The largest step between neighbouring frames within `window` frames either
// side of the seam (not across it): how fast the sound moves right there.
float stepsNearSeam(const Clip& clip, int side, std::size_t window) {
    const auto n = static_cast<std::size_t>(clip.frames());
    float largest = 0.0f;
    // Starts at 1 because each step looks back one frame. With 100 frames and a window of 16, at
    // takes 1 to 15 and 85 to 99, which covers the first and last 16 frames. The clip must be at
    // least a window long, or n - window wraps around.
    for (std::size_t i = 1; i < window; ++i) {
        for (std::size_t at : {i, n - window + i}) {
            largest = std::max(largest, std::fabs(clip.samples[2 * at + side] -
                                                  clip.samples[2 * (at - 1) + side]));
        }
    }
    return largest;
}

TEST(GameClips, AllTwentyArePresentInOrderAndWithinFullScale) {
    const auto& clips = clips48k();
    ASSERT_EQ(clips.size(), 20u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const Clip& c = clips[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, audio::kGameClipNames[i]);
        names.insert(c.name);
        EXPECT_EQ(c.sampleRate, 48000);
        EXPECT_EQ(c.channels, 2);
        ASSERT_GT(c.frames(), 0);
        EXPECT_EQ(c.samples.size() % 2, 0u);
        EXPECT_TRUE(std::all_of(c.samples.begin(), c.samples.end(),
                                [](float v) { return std::isfinite(v); }));
        const float peak = peakOf(c);
        EXPECT_LE(peak, 1.0f);
        EXPECT_GE(peak, 0.3f) << "clearly audible";
    }
    // The set drops duplicates, so it reaches 20 only if no two clips share a name.
    EXPECT_EQ(names.size(), 20u);
}

TEST(GameClips, MusicAndLoopsJoinSeamlessly) {
    struct Case {
        const char* name;
        double minSeconds;
    };
    const Case loops[] = {{"intromusic", 20},  {"gameplaymusic", 20}, {"chasedmusic", 20},
                          {"donutsmusic", 20}, {"energymusic", 20},   {"scooter", 0.5},
                          {"police", 1},       {"birds", 2},          {"cars", 2},
                          {"harley", 1}};
    for (const Case& c : loops) {
        SCOPED_TRACE(c.name);
        const Clip& clip = clipNamed(c.name);
        EXPECT_GE(clip.seconds(), c.minSeconds);
        // The sides are checked apart, since a jump may sit in one channel only. The small slack
        // keeps rounding from failing a clip that is almost still around its seam.
        for (int side = 0; side < 2; ++side) {
            // The step over the seam is no bigger than the sound's own steps around it.
            EXPECT_LE(seamJump(clip, side), stepsNearSeam(clip, side, 16) + 1e-4f)
                << "side " << side;
        }
    }
}

TEST(GameClips, OneShotsFadeToSilenceInsteadOfBeingCut) {
    for (const char* name :
         {"click", "hit", "gotpower", "gotstars", "powerstart", "powerup", "timeending"}) {
        const Clip& clip = clipNamed(name);
        const std::size_t n = clip.samples.size();
        // n counts samples, not frames, so this covers the last ten stereo frames.
        for (std::size_t i = n - 20; i < n; ++i)
            ASSERT_LT(std::fabs(clip.samples[i]), 2e-3f) << name;
        EXPECT_LE(clip.seconds(), 3.0) << name;
    }
}

TEST(GameClips, TheEngineHumLoopsWithoutAClickThroughTheMixer) {
    // Played looping through the offline mix across several seams, the hum
    // never jumps further in one frame than it does inside the clip.
    const Clip& hum = clipNamed("scooter");
    // The mix runs at the clip's own rate, so a step between output frames can be compared with a
    // step between clip frames.
    auto system = engine::sound::makeOfflineSoundSystem(48000);
    auto* sfx = system->createSource();
    sfx->setClip(&hum);
    sfx->setLoop(true);
    sfx->play();
    // Three full passes and 100 frames more, so the output crosses the seam three times and runs
    // on past the last crossing.
    const auto out = system->render(static_cast<int>(3 * hum.frames() + 100));
    float largest = 0.0f;
    // Moving by two samples stays on the left channel; a step of one would compare left with
    // right.
    for (std::size_t i = 2; i < out.size(); i += 2)
        largest = std::max(largest, std::fabs(out[i] - out[i - 2]));
    float inside = 0.0f;
    // The step from the last frame back to the first is left out here, so a click at the seam
    // would raise only largest.
    for (std::size_t i = 2; i < hum.samples.size(); i += 2) {
        inside = std::max(inside, std::fabs(hum.samples[i] - hum.samples[i - 2]));
    }
    EXPECT_LE(largest, inside + 1e-6f);
    EXPECT_TRUE(sfx->isPlaying());
}

TEST(GameClips, TheSetIsTheSameOnAWorkerThread) {
    auto pending = audio::synthesizeGameClipsAsync(48000);
    const auto clips = pending.get();
    ASSERT_EQ(clips.size(), clips48k().size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(clips[i].name, clips48k()[i].name);
        // Exact equality, without tolerance: synthesis must not depend on the thread it runs on.
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing the sample vectors.
        EXPECT_TRUE(clips[i].samples == clips48k()[i].samples) << clips[i].name;
    }
}

TEST(GameClips, MadePackedTheyReadBackExactlyTheCompactedSamples) {
    // The music is mixed window by window straight into the packer.
    const auto packed = audio::synthesizeGameClipsAsync(48000, true).get();
    ASSERT_EQ(packed.size(), clips48k().size());
    for (std::size_t i = 0; i < packed.size(); ++i) {
        SCOPED_TRACE(packed[i].name);
        // A copy, because compact() changes the clip and the shared set is const and used by the
        // other tests.
        Clip expected = clips48k()[i];
        expected.compact();
        // A packed clip carries its audio in stream alone; both plain sample buffers stay empty.
        EXPECT_TRUE(packed[i].samples.empty());
        EXPECT_TRUE(packed[i].pcm16.empty());
        ASSERT_TRUE(packed[i].stream);
        EXPECT_EQ(packed[i].sampleRate, expected.sampleRate);
        ASSERT_EQ(packed[i].frames(), expected.frames());
        // Sized from the expected samples. The fatal check on frames() above stops the test before
        // read16 could be asked for a different length than the buffer was made for.
        std::vector<std::int16_t> back(expected.pcm16.size());
        packed[i].read16(0, packed[i].frames(), back.data());
        EXPECT_TRUE(back == expected.pcm16);
    }
}

TEST(GameClips, AStoppedWorkerLeavesTheClipsNotBegunEmpty) {
    // The flag is already set when the worker starts, so the outcome does not depend on timing;
    // raised later, it would leave a varying number of clips finished.
    auto stop = std::make_shared<std::atomic<bool>>(true);
    const auto clips = audio::synthesizeGameClipsAsync(48000, true, stop).get();
    // Stopping does not shorten the set: all the entries are there, only without sound.
    ASSERT_EQ(clips.size(), 20u);
    for (const Clip& c : clips) EXPECT_FALSE(c.audible()) << c.name;
}

TEST(GameClips, TimedClipsHaveTheSynthesizedLengthsAndNoSamples) {
    const auto at8k = audio::synthesizeGameClips(8000);
    for (int rate : {48000, 8000}) {
        const auto timed = audio::timedGameClips(rate);
        // Both choices are const vectors of the same type, so this binds to one of them without
        // copying the large clips.
        const auto& made = rate == 48000 ? clips48k() : at8k;
        ASSERT_EQ(timed.size(), made.size());
        for (std::size_t i = 0; i < timed.size(); ++i) {
            SCOPED_TRACE(timed[i].name + " at " + std::to_string(rate));
            EXPECT_EQ(timed[i].name, made[i].name);
            EXPECT_EQ(timed[i].sampleRate, rate);
            // Lengths must agree to the frame at both rates, so the timed set has to round its
            // durations just as the synthesis does.
            EXPECT_EQ(timed[i].frames(), made[i].frames());
            EXPECT_FALSE(timed[i].audible());
        }
    }
}

TEST(GameClips, OneClipByNameMatchesTheSetAndOtherRatesKeepTheirLength) {
    // Rendering one clip alone must give the same samples, so no state may carry over from the
    // clips made before it in the set.
    const Clip police = audio::synthesizeGameClip("police", 48000);
    EXPECT_EQ(police.samples, clipNamed("police").samples) << "same result alone or in the set";

    const Clip music = audio::synthesizeGameClip("gameplaymusic", 22050);
    EXPECT_EQ(music.sampleRate, 22050);
    // A length in whole frames cannot always be the same time at two rates. One frame at 22050
    // lasts about 0.045 ms, so 0.01 s allows some 220 frames.
    EXPECT_NEAR(music.seconds(), clipNamed("gameplaymusic").seconds(), 0.01);

    // An unknown name does not throw: the result keeps the name asked for and has no frames.
    const Clip unknown = audio::synthesizeGameClip("kazoo", 48000);
    EXPECT_EQ(unknown.name, "kazoo");
    EXPECT_EQ(unknown.frames(), 0);
}

}  // namespace
