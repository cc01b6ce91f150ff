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

namespace {

// A song as it plays: any stretch, in any order, holds exactly what the whole
// pass holds there, and only the notes sounding in the stretch are kept.
TEST(Sequencer, WindowsInAnyOrderMatchTheWholePassAndHoldOnlyTheirNotes) {
    const Voice lead{.wave = Wave::Pulse,
                     .duty = 0.25f,
                     .release = 0.2f,
                     .vibratoHz = 5.0f,
                     .vibratoSemis = 0.1f};
    const Voice bass{.wave = Wave::Triangle, .release = 0.05f};
    // An echoed lead over the whole pass, a one-bar bass that repeats (and
    // rings over its period's end) and a drum beat of another period.
    const Song song{
        "windows",
        120.0,
        4,
        {Part{lead, 0.3f, 0.2f, true, {"C5 - E5 G5", "A5 - - .", "F5 E5 D5 C5", "B4 - - -"}},
         Part{bass, 0.5f, 0.0f, false, {"C3 - - G2"}},
         Part{Voice{.wave = Wave::Kick}, 0.5f, 0.0f, false, {"x . x .", "x x . x"}}}};
    constexpr int kRate = 8000;
    const audio::synth::SongRenderer renderer(song, kRate);
    std::vector<float> whole(static_cast<std::size_t>(2 * renderer.frames()));
    renderer.render(0, renderer.frames(), whole.data());
    const std::size_t wholeNotes = renderer.heldSamples();
    const std::int64_t starts[] = {renderer.frames() - 300, 0,   5000, 123,
                                   renderer.frames() / 2,   4000};
    for (std::int64_t from : starts) {
        const std::int64_t count = std::min<std::int64_t>(700, renderer.frames() - from);
        std::vector<float> window(static_cast<std::size_t>(2 * count));
        renderer.render(from, count, window.data());
        ASSERT_TRUE(std::equal(window.begin(), window.end(), whole.begin() + 2 * from))
            << "from " << from;
        EXPECT_LT(renderer.heldSamples(), wholeNotes / 2) << "from " << from;
    }
    const auto clip = renderSong(song, kRate, 0.5f);
    const auto streamed = audio::synth::streamSong(song, kRate, 0.5f);
    ASSERT_EQ(streamed.frames(), clip.frames());
    std::vector<std::int16_t> back(static_cast<std::size_t>(2 * clip.frames()));
    streamed.read16(0, streamed.frames(), back.data());
    for (std::size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i], engine::sound::toPcm16(clip.samples[i])) << "value " << i;
}

}  // namespace
