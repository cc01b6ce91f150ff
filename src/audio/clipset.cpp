#include "audio/clipset.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "engine/core/game.h"
#include "engine/sound/sound.h"

#ifdef SCOOTER_HAS_CLIPS
#include "audio/clips/game_clips.h"
#endif

namespace {

#ifdef SCOOTER_HAS_CLIPS
// The clips arrive from a worker thread while the splash shows: every name is
// in the library from the start (empty and marked arriving, so the scenes find
// their clips and a clip played early starts when its samples come), and the
// samples are moved in between two frames as soon as they are ready. No frame
// of a game in a window waits for them (with --level the race begins at
// once, sound or not); a headless run, which must replay the same way, waits
// for them when the first scene after the splash begins.
struct PendingClips {
    // A game that ends before the clips arrive stops the work at the next clip.
    ~PendingClips() { stop->store(true); }

    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::future<std::vector<engine::sound::Clip>> made;  // waited for when this goes
    std::vector<engine::sound::Clip*> slots;  // owned by the game, in kGameClipNames order
};

void collect(engine::Game& game, std::shared_ptr<PendingClips> pending) {
    using namespace std::chrono_literals;
    const bool waitNow = game.options().headless && game.scenes().activeIndex() > 0;
    if (!waitNow && pending->made.wait_for(0s) != std::future_status::ready) {
        game.post([&game, pending] { collect(game, pending); });
        return;
    }
    auto clips = pending->made.get();
    game.sound().exclusive([&] {
        for (std::size_t i = 0; i < clips.size() && i < pending->slots.size(); ++i) {
            pending->slots[i]->samples = std::move(clips[i].samples);
            pending->slots[i]->pcm16 = std::move(clips[i].pcm16);
            pending->slots[i]->stream = std::move(clips[i].stream);
            pending->slots[i]->length = clips[i].length;
            pending->slots[i]->channels = clips[i].channels;
            pending->slots[i]->sampleRate = clips[i].sampleRate;
        }
        for (auto* slot : pending->slots) slot->arriving = false;
    });
}
#endif

}  // namespace

void addGameClips(engine::Game& game) {
#ifdef SCOOTER_HAS_CLIPS
    constexpr int kRate = 48000;
    if (!game.sound().audible()) {
        // Only a sound system that is heard needs samples. A silent one
        // (headless, or no audio device found) only plays clips for their
        // length, known without synthesizing anything.
        for (auto& clip : audio::timedGameClips(kRate))
            game.addClip(std::make_unique<engine::sound::Clip>(std::move(clip)));
        return;
    }
    auto pending = std::make_shared<PendingClips>();
    for (auto name : audio::kGameClipNames) {
        auto clip = std::make_unique<engine::sound::Clip>();
        clip->name = std::string(name);
        clip->sampleRate = kRate;
        clip->arriving = true;
        pending->slots.push_back(clip.get());
        game.addClip(std::move(clip));
    }
    // The work starts with the second game frame: in a window the first one
    // is drawn and shown before it, so start-up does not share the cores.
    game.post([&game, pending] {
        game.post([&game, pending] {
            if (!game.sound().audible()) {
                // The device turned out not to open: as for any silent system,
                // the clips are only timed.
                auto timed = audio::timedGameClips(kRate);
                game.sound().exclusive([&] {
                    for (std::size_t i = 0; i < timed.size() && i < pending->slots.size(); ++i)
                        pending->slots[i]->length = timed[i].length;
                    for (auto* slot : pending->slots) slot->arriving = false;
                });
                return;
            }
            pending->made = audio::synthesizeGameClipsAsync(kRate, true, pending->stop);
            game.post([&game, pending] { collect(game, pending); });
        });
    });
#else
    for (const char* name :
         {"click",         "hit",        "birds",       "cars",        "gotpower",
          "gotstars",      "harley",     "police",      "powerstart",  "powerup",
          "scooter",       "timeending", "chasedmusic", "donutsmusic", "energymusic",
          "gameplaymusic", "intromusic", "thud",        "scrape",      "crash"}) {
        auto clip = std::make_unique<engine::sound::Clip>();
        clip->name = name;
        clip->sampleRate = 1000;
        clip->samples.assign(2000, 0.f);
        game.addClip(std::move(clip));
    }
#endif
}
