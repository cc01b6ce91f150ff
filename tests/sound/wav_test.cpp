// WAV files written and read back through real files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "clip_fixtures.h"
#include "engine/sound/wav.h"

namespace {

namespace fs = std::filesystem;

// Writes clips to real WAV files and reads them back, then checks that damaged or unsupported
// input is refused. Each test works in its own temporary directory, which is made before the test
// body and deleted with its contents after it.
class WavTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The running test's name is part of the path, so two tests of this fixture never share a
        // directory.
        dir = fs::temp_directory_path() /
              ("sound_wav_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(WavTest, ClipsRoundTripWithinOneStep) {
    for (int channels : {1, 2}) {
        engine::sound::Clip clip{"tone", 22050, channels, {}};
        // The count is in samples, not frames: 301 for mono, 602 for stereo.
        for (int i = 0; i < 301 * channels; ++i) clip.samples.push_back(std::sin(0.1f * i) * 0.9f);
        clip.samples[3] = 1.7f;  // clamped on the way out
        const auto path = (dir / "tone.wav").string();
        ASSERT_TRUE(engine::sound::writeWav(path, clip));
        // A 44-byte header, then two bytes a sample: 646 bytes for mono, 1248 for stereo.
        EXPECT_EQ(fs::file_size(path), 44u + 2u * clip.samples.size());
        const auto back = engine::sound::readWav(path, "tone");
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->name, "tone");
        EXPECT_EQ(back->channels, channels);
        EXPECT_EQ(back->sampleRate, 22050);
        ASSERT_EQ(back->samples.size(), clip.samples.size());
        for (std::size_t i = 0; i < clip.samples.size(); ++i) {
            const float expected = std::clamp(clip.samples[i], -1.0f, 1.0f);
            ASSERT_NEAR(back->samples[i], expected, 1.0f / 32767.0f) << "sample " << i;
        }
    }
}

TEST_F(WavTest, MissingTruncatedOrForeignFilesAreRefused) {
    EXPECT_FALSE(engine::sound::readWav((dir / "missing.wav").string()).has_value());

    const auto clip = sound_test::constantClip("c", 100, 8000, 0.5f, -0.5f);
    const auto good = (dir / "good.wav").string();
    ASSERT_TRUE(engine::sound::writeWav(good, clip));
    std::ifstream in(good, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};

    const auto write = [&](const std::string& name, const std::string& content) {
        const auto path = (dir / name).string();
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };
    // Sixty bytes keep the whole 44-byte header but only 16 bytes of samples, fewer than the
    // header announces.
    EXPECT_FALSE(engine::sound::readWav(write("short.wav", bytes.substr(0, 60))).has_value());
    std::string floatFormat = bytes;
    // Offset 20 is the low byte of the format tag; the rest of the file stays valid.
    floatFormat[20] = 3;  // IEEE float samples: not ours
    EXPECT_FALSE(engine::sound::readWav(write("float.wav", floatFormat)).has_value());
    EXPECT_FALSE(engine::sound::readWav(write("text.wav", "just some text, no RIFF")).has_value());
    // Only the fixture's directory exists, so the file cannot be opened unless writeWav creates
    // the parents.
    EXPECT_FALSE(engine::sound::writeWav((dir / "no" / "such" / "dir.wav").string(), clip));
}

}  // namespace
