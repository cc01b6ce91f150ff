// The device backend on SDL's dummy driver (a real audio thread pulling the
// mix, no sound card), and its fallback when no device can be opened.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "clip_fixtures.h"
#include "engine/sound/sound.h"

namespace {

// Sets SDL's audio driver for one test and puts the old choice back.
class DriverOverride {
  public:
    explicit DriverOverride(const char* driver) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old, hadOld_ = true;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~DriverOverride() {
        if (hadOld_) {
            setenv("SDL_AUDIODRIVER", old_.c_str(), 1);
        } else {
            unsetenv("SDL_AUDIODRIVER");
        }
    }

  private:
    std::string old_;
    bool hadOld_ = false;
};

TEST(DeviceSoundSystem, WithoutADeviceItFallsBackToSilenceWithOneLogLine) {
    DriverOverride driver("no-such-audio-driver");
    std::vector<std::string> lines;
    auto system = engine::sound::makeDeviceSoundSystem(
        [&lines](const std::string& line) { lines.push_back(line); });
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->audible());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no audio device"), std::string::npos) << lines[0];

    // The silent system still keeps time, so the game runs on unchanged.
    const auto clip = sound_test::constantClip("click", 480, 48000, 0.1f, 0.1f);
    auto* source = system->createSource();
    source->setClip(&clip);
    source->play();
    system->update(0.02);
    EXPECT_FALSE(source->isPlaying());
}

TEST(DeviceSoundSystem, TheAudioThreadPlaysClipsThroughToTheirEnd) {
    DriverOverride driver("dummy");
    std::vector<std::string> lines;
    auto system = engine::sound::makeDeviceSoundSystem(
        [&lines](const std::string& line) { lines.push_back(line); }, {48000, 512});
    ASSERT_TRUE(system->audible()) << (lines.empty() ? "" : lines[0]);
    EXPECT_TRUE(lines.empty());

    const auto clip = sound_test::constantClip("click", 2400, 48000, 0.1f, 0.1f);  // 50 ms
    auto* source = system->createSource();
    source->setClip(&clip);
    source->play();
    // The device, not update(), moves the source on: wait (generously) for the pass to end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (source->isPlaying() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->clip(), &clip);
    system->destroySource(source);
}

TEST(DeviceSoundSystem, TearingDownWhilePlayingFreesTheDeviceForTheNextGame) {
    DriverOverride driver("dummy");
    const auto clip = sound_test::constantClip("scooter", 240, 48000, 0.1f, 0.1f);
    for (int game = 0; game < 2; ++game) {
        std::vector<std::string> lines;
        auto system = engine::sound::makeDeviceSoundSystem(
            [&lines](const std::string& line) { lines.push_back(line); });
        EXPECT_TRUE(system->audible())
            << "game " << game << ": " << (lines.empty() ? "" : lines[0]);
        auto* source = system->createSource();
        source->setClip(&clip);
        source->setLoop(true);
        source->play();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

namespace {

// A window opens the device only once its first frame is shown: until then,
// and for good when there is no device, the frame clock moves the sources.
TEST(DeviceSoundSystem, OpenedLaterItKeepsTimeUntilThenAndFallsSilentWithoutADevice) {
    for (const char* name : {"dummy", "no-such-audio-driver"}) {
        SCOPED_TRACE(name);
        DriverOverride driver(name);
        const bool exists = std::string(name) == "dummy";
        std::vector<std::string> lines;
        engine::sound::DeviceSettings settings;
        settings.openLater = true;
        auto system = engine::sound::makeDeviceSoundSystem(
            [&lines](const std::string& line) { lines.push_back(line); }, settings);
        EXPECT_TRUE(system->audible()) << "counts as heard until it fails";
        const auto clip = sound_test::constantClip("click", 480, 48000, 0.1f, 0.1f);  // 10 ms
        auto* source = system->createSource();
        source->setClip(&clip);
        source->play();
        system->update(0.02);
        EXPECT_FALSE(source->isPlaying()) << "the frame clock moved it on";
        EXPECT_TRUE(lines.empty());

        system->startOutput();
        system->startOutput();  // once is enough
        EXPECT_EQ(system->audible(), exists);
        ASSERT_EQ(lines.size(), exists ? 0u : 1u);
        if (!exists) {
            EXPECT_NE(lines[0].find("no audio device"), std::string::npos) << lines[0];
        }
        const auto longer = sound_test::constantClip("scooter", 48000, 48000, 0.1f, 0.1f);  // 1 s
        source->setClip(&longer);
        source->play();
        system->update(0.5);
        system->update(0.6);
        // An open device sets the pace (far less than a second has passed);
        // without one the frame clock still does.
        EXPECT_EQ(source->isPlaying(), exists);
        system->destroySource(source);
    }
}

}  // namespace
