#include "app/ride_checks.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "app/boot.h"
#include "app/runner.h"
#include "common/names.h"
#include "engine/core/game.h"
#include "race/maestro.h"
#include "rider/Player.h"

namespace app {

namespace {

void setLine(save::warehouse& w, int line, int level) {
    switch (line) {
        case 0:
            w.energy = level;
            break;
        case 1:
            w.pins = level;
            break;
        case 2:
            w.siren = level;
            break;
        case 3:
            w.engine = level;
            break;
        case 4:
            w.maxspeed = level;
            break;
        default:
            w.suspension = level;
            break;
    }
}

constexpr const char* kLines[] = {"energy", "pins", "siren", "engine", "maxspeed", "suspension"};
constexpr int kLineCount = 6;
constexpr int kRandomSets = 4;
constexpr std::uint32_t kRandomSeed = 19;  // any fixed seed: the sets must not change between runs

}  // namespace

std::vector<UpgradeSet> upgradeSets() {
    std::vector<UpgradeSet> out;
    out.push_back({"stock", {}});
    for (int line = 0; line < kLineCount; ++line)
        for (int level : {1, 3, 5}) {
            UpgradeSet s{std::string(kLines[line]) + " " + std::to_string(level), {}};
            setLine(s.record, line, level);
            out.push_back(std::move(s));
        }
    UpgradeSet all{"all 5", {}};
    for (int line = 0; line < kLineCount; ++line) setLine(all.record, line, 5);
    out.push_back(std::move(all));
    std::mt19937 random(kRandomSeed);
    std::uniform_int_distribution<int> level(0, 5);
    for (int k = 1; k <= kRandomSets; ++k) {
        UpgradeSet s{"random " + std::to_string(k), {}};
        std::string levels;
        for (int line = 0; line < kLineCount; ++line) {
            int l = level(random);
            setLine(s.record, line, l);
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

RideEnd holdTheAccelerator(int level, const save::warehouse& record,
                           const std::filesystem::path& scratch, std::int64_t pressFrame) {
    RideEnd end;
    {
        auto game = startGame(saveLaunch(scratch, level, record));
        ScriptAction press;
        press.frame = pressFrame;
        press.verb = "press";
        press.target = "accelerator";
        constexpr std::int64_t kStill = 5 * 60;  // frames with under a metre of progress: stuck
        std::vector<float> xs;
        for (std::int64_t f = 0; f < pressFrame + 60 * 120; ++f) {
            if (f == pressFrame) apply(*game, press);
            game->frame();
            auto* scooter = game->scene().findWithTag(names::kPlayerTag);
            auto* mo = game->scene().findWithTag(names::kMaestroTag);
            if (!scooter || !mo) continue;
            auto* race = mo->get<maestro>();
            end.x = scooter->position().x;
            if (race->finished) {
                end.kind = RideEnd::kFinish;
                end.seconds = scooter->get<Player>()->score;
                break;
            }
            if (race->riderdown || (race->paused && f > pressFrame)) {
                end.kind = RideEnd::kFall;
                break;
            }
            if (f < pressFrame) continue;
            xs.push_back(end.x);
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
