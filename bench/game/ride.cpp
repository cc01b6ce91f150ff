/*
 * Runs a game frame by frame with the accelerator pressed. The constructor only prepares the data
 * folder, so restart() has to come before frame() or game(); each restart reuses that folder.
 */
#include "ride.h"

#include <unistd.h>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/boot.h"
#include "app/runner.h"

namespace game_bench {

Ride::Ride(int level, std::filesystem::path assets) : assets_(std::move(assets)), level_(level) {
    data_ = std::filesystem::temp_directory_path() /
            ("scooter-bench-" + std::to_string(::getpid()) + "-" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(data_);
    std::filesystem::create_directories(data_);
}

Ride::~Ride() {
    // The game goes before the folder it was given as its data folder.
    game_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
}

void Ride::restart(int extra) {
    game_.reset();
    app::LaunchOptions o;
    o.data = data_;
    o.level = level_;
    o.logToStderr = false;
    if (!assets_.empty()) o.assets = assets_;
    game_ = app::startGame(o);
    if (!app::runUntilScene(*game_, "level" + std::to_string(level_)))
        throw std::runtime_error("level " + std::to_string(level_) + " did not load");
    // Counted from the moment the level's scene is reached.
    for (int f = 0; f < kPressFrame; ++f) game_->frame();
    app::ScriptAction press;
    press.verb = "press";
    press.target = "accelerator";
    if (!app::apply(*game_, press)) throw std::runtime_error("no accelerator button");
    // The countdown is left out, while the extra frames go through frame() and count: restart(1)
    // leaves ridden() at 1.
    ridden_ = 0;
    for (int f = 0; f < extra; ++f) frame();
}

bool Ride::frame() {
    auto before = game_->time().fixedStepCount;
    game_->frame();
    ++ridden_;
    return game_->time().fixedStepCount != before;
}

}  // namespace game_bench
