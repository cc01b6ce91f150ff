/*
 * Boots headless games for the race tests and steps them frame by frame. A test may store a save
 * first, then launches a level, waits for the countdown and drives the controls. Scooter and
 * controller are looked up by tag on every call, so they stay right after a scene reload. The data
 * folder outlives each launch within a test, so saves carry over.
 */
#include "race_fixture.h"

#include <unistd.h>
#include <atomic>

#include "common/names.h"
#include "save/savefile.h"

namespace testing_support {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter separates folders within
    // one: process 412's second folder is scooter-test-412-1.
    path_ = std::filesystem::temp_directory_path() /
            ("scooter-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A process id can come round again, so leftovers under the same name are cleared.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor, which would end
    // the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::unique_ptr<engine::Game> testDataGame(const std::filesystem::path& data) {
    engine::GameOptions o;
    o.assetFolder = SCOOTER_TEST_DATA;
    o.dataFolder = data;
    o.headless = true;
    o.logToStderr = false;
    return std::make_unique<engine::Game>(o, nullptr);
}

void RaceTest::launch(int level, std::uint64_t seed) {
    app::LaunchOptions o;
    o.data = data_.path();
    o.level = level;
    o.seed = seed;
    o.logToStderr = false;
    game_.reset();  // one game at a time: the class-wide instances belong to it
    game_ = app::startGame(o);
    ASSERT_TRUE(app::runUntilScene(*game_, "level" + std::to_string(level)));
}

void RaceTest::frames(int n) {
    for (int i = 0; i < n; ++i) game_->frame();
}

engine::Button* RaceTest::button(const std::string& name) {
    engine::GameObject* o = game_->scene().findAny(name);
    EXPECT_NE(o, nullptr) << name;
    return o ? o->get<engine::Button>() : nullptr;
}

Scooter* RaceTest::player() {
    auto* o = game_->scene().findWithTag(names::kPlayerTag);
    return o ? o->get<Scooter>() : nullptr;
}

RaceController* RaceTest::race() {
    auto* o = game_->scene().findWithTag(names::kRaceControllerTag);
    return o ? o->get<RaceController>() : nullptr;
}

void RaceTest::untilGo() {
    for (int i = 0; i < 600 && !player()->racing; ++i) game_->frame();
    // A failure here returns only from this helper; the calling test runs on.
    ASSERT_TRUE(player()->racing);
}

void RaceTest::store(const save::SaveRecord& record) {
    std::string error;
    ASSERT_TRUE(save::writesavefile(save::savepath(data_.path()), record, &error)) << error;
}

save::SaveRecord RaceTest::upgraded(int energy, int pins, int engine, int maxspeed,
                                    int suspension) {
    // No coins, and the third upgrade stays 0.
    save::SaveRecord w;
    w.setProgress(0, std::string("Rider"), {energy, pins, 0, engine, maxspeed, suspension});
    return w;
}

float RaceTest::holdToTheFinish(int maxFrames) {
    untilGo();
    press("accelerator");
    for (int i = 0; i < maxFrames && !race()->finished; ++i) game_->frame();
    return race()->finished ? player()->finishTime : 0.f;
}

}  // namespace testing_support
