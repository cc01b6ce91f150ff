// The step sequencer and note names on tiny songs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "audio/clips/sequencer.h"
#include "audio/clips/synth.h"

namespace {

using audio::synth::noteHz;
using audio::synth::Part;
using audio::synth::renderSong;
using audio::synth::Song;
using audio::synth::Voice;
using audio::synth::Wave;

TEST(NoteNames, PitchesAndRejections) {
    struct Case {
        const char* name;
        float hz;
    };
    const Case cases[] = {{"A4", 440.0f},    {"A3", 220.0f},    {"C4", 261.626f}, {"F#3", 184.997f},
                          {"Bb2", 116.541f}, {"C#6", 1108.73f}, {"H4", 0.0f},     {"C", 0.0f},
                          {"C#", 0.0f},      {"Cx4", 0.0f},     {"c4", 0.0f},     {"A44", 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(noteHz(c.name), c.hz, 0.01f) << c.name;
}

// 60 bpm: a bar is 4 s; at 1000 frames per second a bar is 4000 frames.
Song tinySong(std::vector<std::string> bars, float release = 0.01f) {
    const Voice organ{
        .wave = Wave::Sine, .attack = 0.001f, .decay = 1.0f, .sustain = 1.0f, .release = release};
    return {"tiny", 60.0, 2, {Part{organ, 0.5f, 0.0f, false, std::move(bars)}}};
}

// Loudest sample in frames [from, to) of the left side.
float loudness(const engine::sound::Clip& clip, int from, int to) {
    float peak = 0.0f;
    for (int i = from; i < to; ++i) peak = std::max(peak, std::fabs(clip.samples[2 * i]));
    return peak;
}

TEST(Sequencer, HoldsRunAcrossBarLinesAndRestsEndNotes) {
    // Bar 1: a note held through the bar; bar 2: held for one more step, then rests.
    const auto clip = renderSong(tinySong({"A4 - - -", "- . . ."}), 1000, 0.5f);
    ASSERT_EQ(clip.frames(), 8000);
    EXPECT_GT(loudness(clip, 3900, 4000), 0.4f);
    EXPECT_GT(loudness(clip, 4000, 4900), 0.4f) << "the hold crosses the bar line";
    EXPECT_LT(loudness(clip, 5200, 8000), 1e-3f) << "silent after the release";
}

TEST(Sequencer, ANoteRingingOverTheEndIsHeardAtTheStart) {
    // The last step's note ends with the song; its 1.5 s release wraps round.
    const auto clip = renderSong(tinySong({". . . .", ". . . A4"}, 0.5f), 1000, 0.5f);
    EXPECT_GT(loudness(clip, 0, 300), 0.05f);
    EXPECT_LT(loudness(clip, 1600, 7000), 1e-3f);
    // The seam is one more step of the same tone, no bigger than its steps inside.
    float inside = 0.0f;
    for (int i = 7001; i < 8000; ++i) {
        inside = std::max(inside, std::fabs(clip.samples[2 * i] - clip.samples[2 * (i - 1)]));
    }
    EXPECT_LE(std::fabs(clip.samples[0] - clip.samples[2 * 7999]), inside);
}

TEST(Sequencer, ABadStepIsRefusedWithTheSongsName) {
    try {
        renderSong(tinySong({"A4 - Q7 -"}), 1000, 0.5f);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("tiny"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Q7"), std::string::npos);
    }
}

}  // namespace
