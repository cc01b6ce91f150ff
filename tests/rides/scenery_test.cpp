// What the player sees of the scenery along every level's reference ride:
// every band of scenery in view at every height, none covering more than
// half of the sky, the clouds in the sky between the HUD and the road, and
// the rider standing out from whatever is behind them.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>

#include "app/boot.h"
#include "app/runner.h"
#include "engine/core/drawables.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/platform/renderer.h"
#include "rider/followers.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCourses = fs::path(SCOOTER_SOURCE_DIR) / "tools/levels/courses";

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A trace stream that calls back after every frame's line: how a test looks
// at the game between the runner's frames.
class EachFrame : public std::streambuf {
  public:
    explicit EachFrame(std::function<void()> f) : f_(std::move(f)) {}

  protected:
    int overflow(int c) override {
        if (c == '\n') f_();
        return c;
    }

  private:
    std::function<void()> f_;
};

// A game of the level in a fresh data folder holding a stock save.
struct Level {
    explicit Level(int level) {
        static std::atomic<int> counter{0};
        data = fs::temp_directory_path() /
               ("scooter-scenery-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        game = app::startGame(app::stockSaveLaunch(data, level));
    }
    ~Level() {
        game.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    // Plays the level's reference ride, calling each() after every frame.
    void ride(int level, const std::function<void(std::int64_t)>& each) {
        const std::string base = "level" + std::to_string(level);
        app::RunOptions r;
        r.script = app::readScript(readFile(kCourses / (base + ".ride.jsonl")));
        r.frames = 60 * 80;
        std::int64_t frame = 0;
        EachFrame buf([&] { each(frame++); });
        std::ostream trace(&buf);
        r.trace = &trace;
        app::run(*game, r);
    }
    // The view the next drawing shows, as the renderer builds it.
    engine::View view() const {
        for (auto* cam : game->scene().all<engine::Camera2D>()) {
            if (!cam->isActive()) continue;
            engine::View v;
            v.center = cam->object().drawnPose().position.xy() + cam->offset;
            v.pixelsPerMetre = v.screen.y * 0.5f / cam->size;
            if (cam->restSize > 0) v.zoom = cam->size / cam->restSize;
            return v;
        }
        return {};
    }
    // The top of the level's ground at x (pit floors included), metres.
    float groundAt(float x) const {
        float top = -1e9f;
        for (engine::GameObject* g : game->scene().findAllWithTag("ground"))
            if (auto* chain = g->get<engine::ChainCollider>())
                for (size_t i = 0; i + 1 < chain->points.size(); ++i) {
                    engine::Vec2 a = g->toWorld(chain->points[i]),
                                 b = g->toWorld(chain->points[i + 1]);
                    if (a.x <= x && x <= b.x && b.x > a.x)
                        top = std::max(top, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
                }
        return top;
    }

    fs::path data;
    std::unique_ptr<engine::Game> game;
};

constexpr float kHudBottom = 0.155f;  // share of the screen's height the HUD takes at the top

class Scenery : public ::testing::TestWithParam<int> {};

TEST_P(Scenery, StaysInViewAndLeavesTheSkyAndTheHudClear) {
    const int level = GetParam();
    Level game(level);
    // Per band: the largest share of the sky it covers in a sampled frame, and
    // the samples in which it shows at all past the bands in front.
    std::vector<float> most;
    std::vector<int> shown;
    std::vector<std::int64_t> worst;  // the frame of each band's largest share
    float leastScenery = 1;           // share of the sky the bands cover together, at worst
    std::int64_t leastAt = 0;
    int samples = 0, cloudsSeen = 0;
    std::string cloudFault;
    game.ride(level, [&](std::int64_t frame) {
        if (frame < 60 || frame % 15 != 0) return;
        engine::Game& g = *game.game;
        g.prepareDraw(1);  // as the drawing of this frame places the bodies
        const engine::View view = game.view();
        std::vector<engine::Hills*> bands;
        for (auto* h : g.scene().all<engine::Hills>())
            if (h->isActive()) bands.push_back(h);
        std::sort(bands.begin(), bands.end(),
                  [](engine::Hills* a, engine::Hills* b) { return a->order < b->order; });
        if (most.empty()) {
            most.assign(bands.size(), 0);
            worst.assign(bands.size(), 0);
            shown.assign(bands.size(), 0);
        }
        ASSERT_EQ(bands.size(), most.size());
        // Columns across the screen: the sky is what lies above the ground,
        // beside the pits (their dark void stands in front of the scenery).
        std::vector<std::pair<float, float>> pits;
        for (engine::GameObject* pit : g.scene().findAllWithTag("pit"))
            if (auto* box = pit->get<engine::BoxCollider>())
                pits.push_back({pit->position().x - box->size.x / 2 - 0.5f,
                                pit->position().x + box->size.x / 2 + 0.5f});
        constexpr int kColumns = 64;
        double sky = 0, together = 0;
        std::vector<double> covered(bands.size(), 0), visible(bands.size(), 0);
        for (int c = 0; c < kColumns; ++c) {
            const float x = view.left() + (view.right() - view.left()) * (c + 0.5f) / kColumns;
            if (std::any_of(pits.begin(), pits.end(),
                            [&](auto p) { return x >= p.first && x <= p.second; }))
                continue;
            const float ground = std::max(game.groundAt(x), view.bottom());
            const float top = view.top();
            if (ground >= top) continue;
            sky += top - ground;
            float front = ground;  // the highest top of the bands in front, walking back
            std::vector<float> tops(bands.size());
            for (size_t b = 0; b < bands.size(); ++b)
                tops[b] = std::clamp(bands[b]->topAt(view, x), ground, top);
            for (size_t b = bands.size(); b-- > 0;) {
                covered[b] += tops[b] - ground;
                visible[b] += std::max(0.f, tops[b] - front);
                front = std::max(front, tops[b]);
            }
            together += front - ground;
        }
        if (sky <= 0) return;
        ++samples;
        for (size_t b = 0; b < bands.size(); ++b) {
            if (covered[b] / sky > most[b]) {
                most[b] = static_cast<float>(covered[b] / sky);
                worst[b] = frame;
            }
            if (visible[b] / sky > 0.01) ++shown[b];
        }
        if (together / sky < leastScenery) {
            leastScenery = static_cast<float>(together / sky);
            leastAt = frame;
        }
        // The clouds' drawings: under the HUD, and well above the road the scooter is on.
        const engine::GameObject* scooter = g.scene().findWithTag("Player");
        const float road = view.toScreen({0, game.groundAt(scooter->drawnPose().position.x)}).y;
        for (auto* drift : g.scene().all<CloudDrift>()) {
            if (!drift->puff) continue;
            auto* shape = drift->puff->get<engine::Shape>();
            if (!shape || !shape->inView(view)) continue;
            float lo = 1e9f, hi = -1e9f;  // screen rows of the drawing's top and bottom
            const float scale = shape->drawnScale(view) * view.pixelsPerMetre;
            const engine::Vec2 at = view.toScreen(drift->puff->drawnPose().position.xy());
            for (const auto& p : shape->parts) {
                lo = std::min(lo, at.y - (p.center.y + p.radius) * scale);
                hi = std::max(hi, at.y - (p.center.y - p.radius) * scale);
            }
            ++cloudsSeen;
            if (cloudFault.empty() && (lo < kHudBottom * view.screen.y || hi > road - 60))
                cloudFault = "frame " + std::to_string(frame) + ": " + drift->object().name() +
                             " from row " + std::to_string(lo) + " to " + std::to_string(hi) +
                             " (road at row " + std::to_string(road) + ")";
        }
    });
    ASSERT_GT(samples, 50);
    for (size_t b = 0; b < most.size(); ++b) {
        SCOPED_TRACE("band " + std::to_string(b) + " (back to front)");
        EXPECT_LE(most[b], 0.5f) << "covers more than half of the sky at frame " << worst[b];
        EXPECT_GE(shown[b], samples * 9 / 10)
            << "hidden in " << samples - shown[b] << " of " << samples << " samples";
    }
    EXPECT_GE(leastScenery, 0.08f) << "the sky nearly empty of scenery at frame " << leastAt;
    EXPECT_GT(cloudsSeen, 0);
    EXPECT_TRUE(cloudFault.empty()) << cloudFault;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, Scenery, ::testing::Range(1, 21),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

}  // namespace
