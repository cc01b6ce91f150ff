/*
 * Makes the list of upgrade sets to test levels with, and rides a level on one of them with
 * nothing but the accelerator held. The ride starts a game on a save made from the given record,
 * presses the button once through the script runner's apply, and after each frame reads the race
 * controller and the scooter to decide how it ended. The scratch folder is deleted afterwards, so
 * it must not hold anything worth keeping.
 */
#include "app/ride_checks.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "app/boot.h"
#include "app/runner.h"
#include "common/names.h"
#include "engine/core/game.h"
#include "race/race_controller.h"
#include "rider/scooter.h"

namespace app {

namespace {

constexpr int kRandomSets = 4;
constexpr std::uint32_t kRandomSeed = 19;  // any fixed seed: the sets must not change between runs

}  // namespace

// With six upgrade lines this gives 24 sets: one stock, 18 with a single line raised, one with all
// at the top and four random.
std::vector<UpgradeSet> upgradeSets() {
    std::vector<UpgradeSet> out;
    out.push_back({"stock", {}});
    for (int line = 0; line < save::Upgrades::kLineCount; ++line)
        for (int level : {1, 3, 5}) {
            UpgradeSet s{std::string(save::Upgrades::kNames[line]) + " " + std::to_string(level),
                         {}};
            s.record.upgrades[line] = level;
            out.push_back(std::move(s));
        }
    UpgradeSet all{"all 5", {}};
    for (int line = 0; line < save::Upgrades::kLineCount; ++line)
        all.record.upgrades[line] = save::Upgrades::kTop;
    out.push_back(std::move(all));
    // The generator is made anew on each call, so each call returns the same sets. Levels are
    // drawn set by set and line by line; another order or number of lines changes the sets.
    std::mt19937 random(kRandomSeed);
    std::uniform_int_distribution<int> level(0, save::Upgrades::kTop);
    for (int k = 1; k <= kRandomSets; ++k) {
        UpgradeSet s{"random " + std::to_string(k), {}};
        std::string levels;
        for (int line = 0; line < save::Upgrades::kLineCount; ++line) {
            int l = level(random);
            s.record.upgrades[line] = l;
            // The digits follow the order of the lines: levels 3, 0, 5, 1, 2 and 4 in the first
            // set give "random 1 (305124)".
            levels += std::to_string(l);
        }
        s.name += " (" + levels + ")";
        out.push_back(std::move(s));
    }
    return out;
}

std::string RideEnd::describe() const {
    char buf[64];
    switch (kind) {
        case kFinish:
            std::snprintf(buf, sizeof buf, "finishes in %.2f s", static_cast<double>(seconds));
            break;
        case kFall:
            std::snprintf(buf, sizeof buf, "falls at %.0f m", static_cast<double>(x));
            break;
        case kStuck:
            std::snprintf(buf, sizeof buf, "stuck at %.0f m", static_cast<double>(x));
            break;
        default:
            std::snprintf(buf, sizeof buf, "rides on at %.0f m", static_cast<double>(x));
            break;
    }
    return buf;
}

RideEnd holdTheAccelerator(int level, const save::SaveRecord& record,
                           const std::filesystem::path& scratch,
                           const std::filesystem::path& assets, std::int64_t pressFrame) {
    RideEnd end;
    {
        // The inner block ends the game before the scratch folder is removed below.
        LaunchOptions o = saveLaunch(scratch, level, record);
        o.assets = assets;
        auto game = startGame(o);
        ScriptAction press;
        press.frame = pressFrame;
        press.verb = "press";
        press.target = "accelerator";
        constexpr std::int64_t kStill = 5 * 60;  // frames with under a metre of progress: stuck
        std::vector<float> xs;
        // The two minutes count from the press: with the default of 30 the ride ends after 7230
        // frames at the latest, and kind is then still kRiding.
        for (std::int64_t f = 0; f < pressFrame + 60 * 120; ++f) {
            if (f == pressFrame) apply(*game, press);
            game->frame();
            auto* scooter = game->scene().findWithTag(names::kPlayerTag);
            auto* mo = game->scene().findWithTag(names::kRaceControllerTag);
            // Frames without a scooter or race controller, as before the level has loaded, use up
            // time but are not judged.
            if (!scooter || !mo) continue;
            auto* race = mo->get<RaceController>();
            end.x = scooter->position().x;
            if (race->finished) {
                end.kind = RideEnd::kFinish;
                end.seconds = scooter->get<Scooter>()->finishTime;
                break;
            }
            // The script presses only the accelerator, so a pause after that is taken for the fall
            // panel. A finish in the same frame wins, being tested first.
            if (race->riderDown || (race->paused && f > pressFrame)) {
                end.kind = RideEnd::kFall;
                break;
            }
            // Progress is sampled only once the race is on, so waiting for GO does not count as
            // being stuck.
            if (f < pressFrame || !scooter->get<Scooter>()->racing) continue;
            xs.push_back(end.x);
            // Compares with the sample 300 frames back; at 301 samples that is the first. Going
            // from 56.8 m to 57.4 m in that time is stuck, and so is rolling backwards.
            if (xs.size() > kStill && end.x - xs[xs.size() - 1 - kStill] < 1.f) {
                end.kind = RideEnd::kStuck;
                break;
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return end;
}

}  // namespace app
