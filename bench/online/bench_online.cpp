// The per-game cost of one frame's race messages in a room of four: the
// game's own position message (text built, handed to the platform) and the
// three others' read and applied to their markers, as ps does them between
// and in frames. A platform of this benchmark stands in for the network: it
// keeps the payload sizes, so the bytes a player sends and receives a second
// come out too (payloads only; the transport's framing is the server's).
// Run: build/bench/online/bench_online [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include <memory>
#include <string>
#include <vector>

#include "app/boot.h"
#include "engine/core/game.h"
#include "online/online_race.h"
#include "online/race_message.h"

namespace {

constexpr double kFramesPerSecond = 60;

class Wire : public engine::OfflineServices {
  public:
    std::uint64_t sentBytes = 0, sentCount = 0;
    bool requestQuickGame(int, int, int, engine::RoomListener*) override { return true; }
    engine::Participant localParticipant() const override { return {"p1", "Ann"}; }
    std::vector<engine::Participant> participants() const override {
        return {{"p1", "Ann"}, {"p2", "Bob"}, {"p3", "Cid"}, {"p4", "Dee"}};
    }
    void sendUnreliableToAll(std::span<const std::uint8_t> payload) override {
        sentBytes += payload.size();
        ++sentCount;
    }
    std::uint64_t messagesSent() const override { return sentCount; }
};

void BM_FrameMessages(benchmark::State& state) {
    app::LaunchOptions o;
    o.logToStderr = false;
    o.data =
        std::filesystem::temp_directory_path() / ("bench-online-" + std::to_string(::getpid()));
    std::filesystem::create_directories(o.data);
    {
        auto game = app::startGame(o);
        auto wire = std::make_unique<Wire>();
        Wire* w = wire.get();
        game->setServices(std::move(wire));
        OnlineRace* online = OnlineRace::instance;
        online->single = false;
        online->createQuickGame(1);
        online->roomconnected(true);  // slot 1 of four; level 1 loads
        app::runUntilScene(*game, "level1", 20);
        game->frame();
        // What the other three send in a race: positions along the road.
        std::vector<std::string> others;
        for (int k = 2; k <= 4; ++k)
            others.push_back(race::position(k, 123.456f + k, 4.5678f, 0.0123f, 1000));
        const std::string ids[3] = {"p2", "p3", "p4"};
        float x = 0;
        std::uint64_t received = 0;
        const std::uint64_t sentBefore = w->sentBytes, countBefore = w->sentCount;
        for (auto _ : state) {
            // Moving markers, so every frame's text is new.
            online->markers[0]->setPosition({x += 0.125f, 3.25f, 0});
            ++game->time().fixedStepCount;  // as a physics step does in five frames of six
            online->sendOwnPosition();
            online->update();
            for (int k = 0; k < 3; ++k) {
                const auto& t = others[static_cast<size_t>(k)];
                online->messagereceived(
                    false, ids[k], {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()});
                received += t.size();
            }
            if (x > 5e5f) x = 0;
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["sent_B_per_s"] =
            static_cast<double>(w->sentBytes - sentBefore) / frames * kFramesPerSecond;
        state.counters["received_B_per_s"] =
            static_cast<double>(received) / frames * kFramesPerSecond;
        state.counters["messages_sent_per_frame"] =
            static_cast<double>(w->sentCount - countBefore) / frames;
    }
    std::filesystem::remove_all(o.data);
}
BENCHMARK(BM_FrameMessages)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
